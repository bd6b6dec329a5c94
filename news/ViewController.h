#pragma once
// The root of the news tab ("新闻"), made once at start-up and kept by the tab bar for the life
// of the application. It knows whether the tab is on screen, and the application delegate hands
// it every touch so that it can lay the status-bar strip that scrolls the visible channel back to
// the top. For now it records those calls; the channels come with the news subsystem.

#include "platform/ui/ViewController.h"

namespace news {

class ViewController : public ui::ViewController {
public:
    ViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    /// Whether the news tab is on screen.
    [[nodiscard]] bool isViewApear() const { return isViewApear_; }
    /// A touch reached the application delegate on `touched`; while the tab is on screen
    /// (`isNewsView`) the strip under the status bar goes there.
    void addStatusView(ui::View* touched, bool isNewsView);

    /// How often `addStatusView` was called, and its last `isNewsView`.
    [[nodiscard]] int statusViewCalls() const { return statusViewCalls_; }
    [[nodiscard]] bool lastIsNewsView() const { return lastIsNewsView_; }
    [[nodiscard]] QString className() const override { return QStringLiteral("ViewController"); }

private:
    bool isViewApear_ = false;
    int statusViewCalls_ = 0;
    bool lastIsNewsView_ = false;
};

}  // namespace news
