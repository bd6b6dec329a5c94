#pragma once
// The shake-to-win page for one lottery, presented modally as the root of a
// KKNavigationController that owns it. Closing it posts "addLuckDraw" once it is gone, so that
// the headline list asks for the lottery again. For now it shows the lottery id; the shaking
// comes with the participation subsystem.

#include "platform/ui/ViewController.h"

#include <QString>

namespace participation {

class ShakeViewController : public ui::ViewController {
  public:
    /// The page for the lottery with this id (decimal text).
    explicit ShakeViewController(const QString& rockid);

    void viewDidLoad() override;

    [[nodiscard]] const QString& rockid() const { return rockid_; }
    UI_CLASS_NAME(ShakeViewController)

  private:
    QString rockid_;
};

}  // namespace participation
