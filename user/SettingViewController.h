#pragma once
// The settings page, pushed by the router; owned by the outer navigation stack. For now it
// names itself; the settings come with the user subsystem.

#include "platform/ui/ViewController.h"

namespace user {

class SettingViewController : public ui::ViewController {
public:
    SettingViewController();

    void viewDidLoad() override;

    [[nodiscard]] QString className() const override { return QStringLiteral("SettingViewController"); }
};

}  // namespace user
