#pragma once
// The page that creates a live event, presented modally as the root of a KKNavigationController
// that owns it; its close button dismisses it. For now it names itself; the form comes with the
// live subsystem.

#include "platform/foundation/Dict.h"
#include "platform/ui/ViewController.h"

#include <QString>

namespace live {

class AddLiveViewController : public ui::ViewController {
  public:
    AddLiveViewController();
    /// Of a type ("modify": the edit page of `event`, a live-event list row).
    AddLiveViewController(const QString& type, const foundation::Dict& event);

    void viewDidLoad() override;

    [[nodiscard]] const QString& type() const { return type_; }
    [[nodiscard]] const foundation::Dict& event() const { return event_; }
    UI_CLASS_NAME(AddLiveViewController)

  private:
    QString type_;
    foundation::Dict event_;
};

}  // namespace live
