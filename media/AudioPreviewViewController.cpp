#include "media/AudioPreviewViewController.h"

#include "common/PlaceholderPage.h"

namespace media {

AudioPreviewViewController::AudioPreviewViewController(const foundation::Dict& data,
                                                       const QString& type)
    : data_(data), type_(type) {}

void AudioPreviewViewController::viewDidLoad() {
    const QString text =
        type_ == QStringLiteral("more")
            ? QStringLiteral("音频栏目 catid %1")
                  .arg(foundation::readString(data_, QStringLiteral("catid")))
            : QStringLiteral("音频 id %1").arg(foundation::readString(data_, QStringLiteral("id")));
    common::addPlaceholderLabel(*view(), text);
}

}  // namespace media
