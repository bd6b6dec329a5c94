#include "media/WatchTVViewController.h"

#include "common/NotificationNames.h"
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
    lifetime_ += center.observe(common::notifications::kCancelTimer,
                                                  [this](const foundation::Notification&) { ++cancelTimerCount_; });
    lifetime_ += center.observe(common::notifications::kStartTimer,
                                                  [this](const foundation::Notification&) { ++startTimerCount_; });
    lifetime_ += center.observe(common::notifications::kResetToken,
                                                  [this](const foundation::Notification&) { ++resetTokenCount_; });
}

WatchTVViewController::~WatchTVViewController() = default;

void WatchTVViewController::viewDidLoad() {
    const auto record = foundation::UserDefaults::standard().dictionaryForKey(kBackgroundRecord);
    const QString status = record ? foundation::readString(*record, QStringLiteral("status")) : QString();
    usesAlternativeBackgrounds_ = !status.isEmpty() && foundation::integerValue(status) != 0;
    common::addPlaceholderLabel(*view(), QStringLiteral("看电视"));
}

}  // namespace media
