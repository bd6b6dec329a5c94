#pragma once
// The lottery's status page, one class for four situations chosen by its type: "nostart" (the
// lottery has not started; shows its start time, Unix seconds as text), "timeover1" (over, found
// before shaking), "timeover2" (over, found by a shake) and "finish" (the prize claim was sent).
// The headline list's route presents it as the root of a KKNavigationController that owns it;
// the shake page and the prize form push it onto the shake page's stack. Its back action
// depends on the type.

#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

#include <QString>

namespace participation {

class ShakeStatusViewController : public ui::ViewController, public ui::TextViewDelegate {
  public:
    ShakeStatusViewController(const QString& type, const QString& timeStamp);

    void viewDidLoad() override;
    /// The "finish" page's text cannot be edited.
    bool shouldBeginEditing(ui::TextView& textView) override;

    /// The back action of the type: "finish" pops to the shake page and hides its panel;
    /// "nostart" and "timeover1" close their own stack; "timeover2" closes the whole shake page.
    void back();

    /// The start time of a lottery as the page shows it, "yyyy年MM月dd日_HH : mm : ss" in local
    /// time (the calendar year, also in the last days of December); a text that is no number is
    /// the moment 0.
    [[nodiscard]] static QString formattedStartTime(const QString& timeStamp);

    [[nodiscard]] const QString& type() const { return type_; }
    [[nodiscard]] const QString& timeStamp() const { return timeStamp_; }
    UI_CLASS_NAME(ShakeStatusViewController)

  private:
    void buildFinish();
    void buildNoStart();
    void buildTimeOver();

    QString type_;
    QString timeStamp_;
};

}  // namespace participation
