#pragma once
// The account page of the logged-in user, pushed by the router after the login check; owned
// by the outer navigation stack. For now it names itself; the profile comes with the user
// subsystem.

#include "platform/ui/ViewController.h"

namespace user {

class UserCenterViewController : public ui::ViewController {
  public:
    UserCenterViewController();

    void viewDidLoad() override;

    UI_CLASS_NAME(UserCenterViewController)
};

}  // namespace user
