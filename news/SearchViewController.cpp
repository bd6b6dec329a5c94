#include "news/SearchViewController.h"

#include "common/PlaceholderPage.h"

namespace news {

SearchViewController::SearchViewController(const QString& keyword) : keyword_(keyword) {}

void SearchViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("搜索 %1").arg(keyword_), common::kListBackground);
}

}  // namespace news
