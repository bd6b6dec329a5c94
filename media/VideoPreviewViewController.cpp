#include "media/VideoPreviewViewController.h"

#include "common/PlaceholderPage.h"

namespace media {

VideoPreviewViewController::VideoPreviewViewController(const foundation::Dict& data,
                                                       const QString& type)
    : data_(data), type_(type) {}

void VideoPreviewViewController::viewDidLoad() {
    common::addPlaceholderLabel(
        *view(),
        QStringLiteral("视频 id %1").arg(foundation::readString(data_, QStringLiteral("id"))));
}

}  // namespace media
