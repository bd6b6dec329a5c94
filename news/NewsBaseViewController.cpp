#include "news/NewsBaseViewController.h"

#include "common/PlaceholderPage.h"

namespace news {

NewsBaseViewController::NewsBaseViewController(const QString& type, const QString& catid, const QString& title)
    : type_(type), catid_(catid) {
    setTitle(title);
}

void NewsBaseViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("频道 %1\ncatid %2").arg(title(), catid_),
                                common::kListBackground);
}

}  // namespace news
