#pragma once
// The about page ("关于我们"): the product's icon, its version line, its software-rights line
// and its description, which scrolls but cannot be edited. Pushed by the settings page onto
// the outer navigation stack, which owns it.

#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

namespace user {

class AboutUsViewController : public ui::ViewController, public ui::TextViewDelegate {
  public:
    /// The description under "简介".
    static const QString& descriptionText();

    AboutUsViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    /// The description scrolls but is never edited.
    bool shouldBeginEditing(ui::TextView&) override { return false; }

    [[nodiscard]] const std::shared_ptr<ui::View>& icon() const { return icon_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& versionLabel() const { return version_; }
    [[nodiscard]] const std::shared_ptr<ui::TextView>& descriptionView() const {
        return description_;
    }
    UI_CLASS_NAME(AboutUsViewController)

  private:
    std::shared_ptr<ui::View> icon_;
    std::shared_ptr<ui::Label> version_;
    std::shared_ptr<ui::TextView> description_;
};

}  // namespace user
