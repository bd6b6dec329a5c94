#include "live/LiveDetailViewController.h"

#include "common/PlaceholderPage.h"

namespace live {

LiveDetailViewController::LiveDetailViewController(const QString& liveID, const QString& imageURL,
                                                   const foundation::Dict& shareData)
    : liveID_(liveID), imageURL_(imageURL), shareData_(shareData) {}

void LiveDetailViewController::viewDidLoad() {
    const QString title = foundation::readString(shareData_, QStringLiteral("title"));
    common::addPlaceholderLabel(
        *view(), title.isEmpty() ? QStringLiteral("直播 id %1").arg(liveID_) : title);
}

}  // namespace live
