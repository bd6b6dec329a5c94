#include "live/LiveViewController.h"

#include "common/PlaceholderPage.h"

namespace live {

LiveViewController::LiveViewController() {
    setTitle(QStringLiteral("直播"));
}

LiveViewController::LiveViewController(const QString& type) : type_(type) {}

void LiveViewController::viewDidLoad() {
    const QString text =
        type_ == QStringLiteral("my") ? QStringLiteral("我的直播") : QStringLiteral("直播");
    common::addPlaceholderLabel(*view(), text, common::kListBackground);
}

}  // namespace live
