#pragma once
// The root of the watch-TV tab ("看电视"), made once at start-up and kept by the tab bar for the
// life of the application. It listens for the player's timer notifications ("cancelTimer",
// "startTimer", "resetToken") and picks its set of background pictures from the headline list's
// record "ISRIZAZEZOZURIVI". For now it counts the notifications; the channels, players and
// heartbeat come with the TV and radio subsystem.

#include "platform/foundation/Subscription.h"
#include "platform/ui/ViewController.h"

#include <memory>

namespace media {

class WatchTVViewController : public ui::ViewController {
public:
    WatchTVViewController();
    ~WatchTVViewController() override;

    void viewDidLoad() override;

    /// Whether the tab uses its alternative background pictures (the names with "_1"): the
    /// record's "status" is a non-empty text whose integer value is not 0. Read when the view
    /// loads.
    [[nodiscard]] bool usesAlternativeBackgrounds() const { return usesAlternativeBackgrounds_; }
    /// How many "cancelTimer", "startTimer" and "resetToken" notifications arrived.
    [[nodiscard]] int cancelTimerCount() const { return cancelTimerCount_; }
    [[nodiscard]] int startTimerCount() const { return startTimerCount_; }
    [[nodiscard]] int resetTokenCount() const { return resetTokenCount_; }
    UI_CLASS_NAME(WatchTVViewController)

private:
    foundation::Lifetime lifetime_;  ///< the page's observers end with it
    bool usesAlternativeBackgrounds_ = false;
    int cancelTimerCount_ = 0;
    int startTimerCount_ = 0;
    int resetTokenCount_ = 0;
};

}  // namespace media
