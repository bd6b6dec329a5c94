#pragma once
// The lottery's status page, one class for the four situations of `Status`: the lottery has not
// started (shows its start time, Unix seconds as text), it is over (found before shaking, or by a
// shake) or the prize claim was sent. The headline list's route presents it as the root of a
// KKNavigationController that owns it; the shake page and the prize form push it onto the shake
// page's stack. Its back action depends on the status.

#include "common/Router.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

#include <QString>

namespace participation {

class ShakeStatusViewController : public ui::ViewController, public ui::TextViewDelegate {
  public:
    using Status = common::Router::ShakeStatus;

    ShakeStatusViewController(Status status, const QString& timeStamp);

    void viewDidLoad() override;
    /// The claimed page's text cannot be edited.
    bool shouldBeginEditing(ui::TextView& textView) override;

    /// The back action of the status: claimed pops to the shake page and hides its panel; not
    /// started and over close their own stack; over and shaken closes the whole shake page.
    void back();

    /// The start time of a lottery as the page shows it, "yyyy年MM月dd日_HH : mm : ss" in local
    /// time (the calendar year, also in the last days of December); a text that is no number is
    /// the moment 0.
    [[nodiscard]] static QString formattedStartTime(const QString& timeStamp);

    [[nodiscard]] Status status() const { return status_; }
    [[nodiscard]] const QString& timeStamp() const { return timeStamp_; }
    UI_CLASS_NAME(ShakeStatusViewController)

  private:
    void buildFinish();
    void buildNoStart();
    void buildTimeOver();

    Status status_;
    QString timeStamp_;
};

}  // namespace participation
