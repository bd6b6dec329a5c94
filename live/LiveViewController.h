#pragma once
// The live-event list: with no type the root of the "直播" tab (all events), made once at
// start-up and kept by the tab bar; with type "my" the user's own events, pushed by the router
// after the login check. For now it names the list; the events come with the live subsystem.

#include "platform/ui/ViewController.h"

#include <QString>

namespace live {

class LiveViewController : public ui::ViewController {
  public:
    /// The list of all live events, the tab root.
    LiveViewController();
    /// A list of one kind ("my": the user's own events).
    explicit LiveViewController(const QString& type);

    void viewDidLoad() override;

    [[nodiscard]] const QString& type() const { return type_; }
    UI_CLASS_NAME(LiveViewController)

  private:
    QString type_;
};

}  // namespace live
