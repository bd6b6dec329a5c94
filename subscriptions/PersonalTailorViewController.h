#pragma once
// The subscriptions page: the news tab's second channel page, made once by the news tab root,
// which owns it as a child. For now it names itself; the subscribed columns come with the
// subscriptions subsystem.

#include "platform/ui/ViewController.h"

namespace subscriptions {

class PersonalTailorViewController : public ui::ViewController {
  public:
    PersonalTailorViewController();

    void viewDidLoad() override;
    /// Scrolls the page back to its top.
    void scrollToTop();

    UI_CLASS_NAME(PersonalTailorViewController)
};

}  // namespace subscriptions
