#include "components/PhotoBrowerViewController.h"

#include "common/PlaceholderPage.h"

namespace components {

PhotoBrowerViewController::PhotoBrowerViewController(const foundation::Dict& data, const QString& title,
                                                     const QString& type, const QString& status)
    : record_(data),
      photoArray_(foundation::readArray(data, QStringLiteral("gallery"))),
      galleryTitle_(title),
      type_(type),
      status_(status) {}

std::shared_ptr<PhotoBrowerViewController> PhotoBrowerViewController::createWithData(const foundation::Dict& data,
                                                                                    const QString& title,
                                                                                    const QString& type,
                                                                                    const QString& status) {
    return std::make_shared<PhotoBrowerViewController>(data, title, type, status);
}

void PhotoBrowerViewController::viewDidLoad() {
    common::addPlaceholderLabel(*view(), QStringLiteral("%1\n共 %2 张").arg(galleryTitle_).arg(photoArray_.size()));
}

}  // namespace components
