#include "news/CityViewController.h"

#include "common/PlaceholderPage.h"

namespace news {

CityViewController::CityViewController() = default;

void CityViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("选择城市"), common::kListBackground);
}

}  // namespace news
