#pragma once
// The city picker, presented modally inside a plain navigation stack that owns it. For now it
// names itself; the city list comes with the news subsystem.

#include "platform/ui/ViewController.h"

namespace news {

class CityViewController : public ui::ViewController {
public:
    CityViewController();

    void viewDidLoad() override;

    [[nodiscard]] QString className() const override { return QStringLiteral("CityViewController"); }
};

}  // namespace news
