#include "media/WatchTVViewController.h"

#include "common/PlaceholderPage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace media {

namespace {

const QString kBackgroundRecord = QStringLiteral("ISRIZAZEZOZURIVI");

}  // namespace

WatchTVViewController::WatchTVViewController() {
    setTitle(QStringLiteral("看电视"));
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.addObserver(observerToken_, QStringLiteral("cancelTimer"),
                       [this](const foundation::Notification&) { ++cancelTimerCount_; });
    center.addObserver(observerToken_, QStringLiteral("startTimer"),
                       [this](const foundation::Notification&) { ++startTimerCount_; });
    center.addObserver(observerToken_, QStringLiteral("resetToken"),
                       [this](const foundation::Notification&) { ++resetTokenCount_; });
}

WatchTVViewController::~WatchTVViewController() {
    foundation::NotificationCenter::defaultCenter().removeObserver(observerToken_.get());
}

void WatchTVViewController::viewDidLoad() {
    const auto record = foundation::UserDefaults::standard().dictionaryForKey(kBackgroundRecord);
    const QString status = record ? foundation::readString(*record, QStringLiteral("status")) : QString();
    usesAlternativeBackgrounds_ = !status.isEmpty() && foundation::integerValue(status) != 0;
    common::addPlaceholderLabel(*view(), QStringLiteral("看电视"));
}

}  // namespace media
