#pragma once
// The tip-off list: with no type the root of the "爆料" tab (the public tip-offs), made once at
// start-up and kept by the tab bar; with type "my" the user's own tip-offs with their review
// state, pushed by the router after the login check. For now it names the list; the tip-offs
// come with the participation subsystem.

#include "platform/ui/ViewController.h"

#include <QString>

namespace participation {

class BreakNewsTopViewController : public ui::ViewController {
  public:
    /// The public tip-off list, the tab root.
    BreakNewsTopViewController();
    /// A list of one kind ("my": the user's own tip-offs).
    explicit BreakNewsTopViewController(const QString& type);

    void viewDidLoad() override;

    [[nodiscard]] const QString& type() const { return type_; }
    UI_CLASS_NAME(BreakNewsTopViewController)

  private:
    QString type_;
};

}  // namespace participation
