#include "media/ColumVideoDetailViewController.h"

#include "common/PlaceholderPage.h"

namespace media {

ColumVideoDetailViewController::ColumVideoDetailViewController(const QString& type,
                                                               const QString& catid,
                                                               const QString& title)
    : type_(type), catid_(catid) {
    setTitle(title);
}

void ColumVideoDetailViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(),
                                QStringLiteral("栏目视频 %1\ncatid %2").arg(title(), catid_));
}

}  // namespace media
