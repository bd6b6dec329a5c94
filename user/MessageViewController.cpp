#include "user/MessageViewController.h"

#include "common/PlaceholderPage.h"

namespace user {

MessageViewController::MessageViewController() = default;

void MessageViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("我的消息"), common::kListBackground);
}

}  // namespace user
