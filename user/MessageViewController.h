#pragma once
// The user's message list, pushed by the router after the login check; owned by the outer
// navigation stack. For now it names itself; the messages come with the user subsystem.

#include "platform/ui/ViewController.h"

namespace user {

class MessageViewController : public ui::ViewController {
  public:
    MessageViewController();

    void viewDidLoad() override;

    UI_CLASS_NAME(MessageViewController)
};

}  // namespace user
