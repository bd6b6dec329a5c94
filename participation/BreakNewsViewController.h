#pragma once
// The tip-off form, presented modally as the root of a plain navigation stack that owns it; its
// close button dismisses it. For now it names itself; the form comes with the participation
// subsystem.

#include "platform/ui/ViewController.h"

namespace participation {

class BreakNewsViewController : public ui::ViewController {
  public:
    BreakNewsViewController();

    void viewDidLoad() override;

    UI_CLASS_NAME(BreakNewsViewController)
};

}  // namespace participation
