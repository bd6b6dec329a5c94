#include "participation/BreakNewsViewController.h"

#include "common/PlaceholderPage.h"

namespace participation {

BreakNewsViewController::BreakNewsViewController() = default;

void BreakNewsViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("我要爆料"));
    common::addCloseButton(*this);
}

}  // namespace participation
