#include "user/MyCollectionViewController.h"

#include "common/PlaceholderPage.h"

namespace user {

MyCollectionViewController::MyCollectionViewController(const QString& type) : type_(type) {}

void MyCollectionViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("我的收藏"), common::kListBackground);
}

}  // namespace user
