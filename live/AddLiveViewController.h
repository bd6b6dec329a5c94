#pragma once
// The page that creates a live event, presented modally as the root of a KKNavigationController
// that owns it; its close button dismisses it. For now it names itself; the form comes with the
// live subsystem.

#include "platform/ui/ViewController.h"

namespace live {

class AddLiveViewController : public ui::ViewController {
  public:
    AddLiveViewController();

    void viewDidLoad() override;

    UI_CLASS_NAME(AddLiveViewController)
};

}  // namespace live
