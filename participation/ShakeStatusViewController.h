#pragma once
// The lottery status page, presented modally as the root of a KKNavigationController that owns
// it; its close button dismisses it. The type picks what it tells: "nostart" (with the start
// time, Unix seconds as text), "timeover1" and "timeover2", "finish". For now it shows the type;
// the status views come with the participation subsystem.

#include "platform/ui/ViewController.h"

#include <QString>

namespace participation {

class ShakeStatusViewController : public ui::ViewController {
  public:
    ShakeStatusViewController(const QString& type, const QString& timeStamp);

    void viewDidLoad() override;

    [[nodiscard]] const QString& type() const { return type_; }
    [[nodiscard]] const QString& timeStamp() const { return timeStamp_; }
    UI_CLASS_NAME(ShakeStatusViewController)

  private:
    QString type_;
    QString timeStamp_;
};

}  // namespace participation
