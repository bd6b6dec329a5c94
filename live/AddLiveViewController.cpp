#include "live/AddLiveViewController.h"

#include "common/PlaceholderPage.h"

namespace live {

AddLiveViewController::AddLiveViewController() = default;

AddLiveViewController::AddLiveViewController(const QString& type, const foundation::Dict& event)
    : type_(type), event_(event) {}

void AddLiveViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("发起直播"));
    common::addCloseButton(*this);
}

}  // namespace live
