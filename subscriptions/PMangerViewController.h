#pragma once
// The page that adds and removes subscriptions, pushed by the router; owned by the outer
// navigation stack. Its back button pops it. For now it names itself; the columns come with the
// subscriptions subsystem.

#include "platform/ui/ViewController.h"

namespace subscriptions {

class PMangerViewController : public ui::ViewController {
  public:
    PMangerViewController();

    void viewDidLoad() override;

    UI_CLASS_NAME(PMangerViewController)
};

}  // namespace subscriptions
