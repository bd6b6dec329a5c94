#include "participation/BreakNewsTopViewController.h"

#include "common/PlaceholderPage.h"

namespace participation {

BreakNewsTopViewController::BreakNewsTopViewController() {
    setTitle(QStringLiteral("爆料"));
}

BreakNewsTopViewController::BreakNewsTopViewController(const QString& type) : type_(type) {}

void BreakNewsTopViewController::viewDidLoad() {
    const QString text =
        type_ == QStringLiteral("my") ? QStringLiteral("我的爆料") : QStringLiteral("爆料");
    common::addPlaceholderLabel(*view(), text, common::kListBackground);
}

}  // namespace participation
