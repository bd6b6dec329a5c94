#pragma once
// One of the user's own tip-offs: its review state (icon and the server's words), its text, the
// reporter's name, city and date, and a row of its photos, each opening the photo browser on
// that photo. Asks for the tip-off once ("clue"); the screen is built from the answer. Pushed by
// the user's own tip-off list; owned by the navigation stack.

#include "platform/foundation/Dict.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace participation {

class BreakNewsDetailViewController : public ui::ViewController {
  public:
    explicit BreakNewsDetailViewController(const QString& bid);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void getInfo();
    /// Builds the screen from `dataDic`.
    void initViews();
    /// Opens the photo browser on the photo of the button's tag.
    void showImage(int tag);
    void back();

    /// The state icon for a review state.
    [[nodiscard]] static QString stateImageName(qint64 status);

    [[nodiscard]] const QString& bID() const { return bID_; }
    [[nodiscard]] const foundation::Dict& dataDic() const { return dataDic_; }
    [[nodiscard]] const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

    UI_CLASS_NAME(BreakNewsDetailViewController)

  private:
    QString bID_;
    foundation::Dict dataDic_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    foundation::Array imgArray_;
};

}  // namespace participation
