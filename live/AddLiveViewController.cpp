#include "live/AddLiveViewController.h"

#include "common/PlaceholderPage.h"

namespace live {

AddLiveViewController::AddLiveViewController() = default;

void AddLiveViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("发起直播"));
    common::addCloseButton(*this);
}

}  // namespace live
