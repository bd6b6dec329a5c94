#pragma once
// The shake-to-win page for one lottery, presented modally as the root of a KKNavigationController
// that owns it; the prize form and the lottery's status pages are pushed onto that stack. A shake
// plays a sound, opens and closes the split picture, asks the server for a draw and shows the
// result on a small panel one second after the answer; a win opens the prize form on its own, a
// lottery that is over its status page. Two flags keep one draw at a time: while a draw runs or
// its result is shown, a shake does nothing; while an answer is being presented, a tap on the
// panel does nothing. Closing it cancels the draw under way and posts "addLuckDraw" once it is
// gone, so that the headline list asks for the lottery again.

#include "platform/foundation/Dict.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>
#include <vector>

namespace foundation {
class HttpTask;
}
namespace ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ui

namespace participation {

class ShakeViewController : public ui::ViewController {
  public:
    /// The page for the lottery with this id (decimal text).
    explicit ShakeViewController(const QString& rockid);
    ~ShakeViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    /// A shake (the platform tells one whole shake at its end): starts a draw unless one runs.
    void motionShakeEnded() override;

    /// The start of a shake: sound, the split picture and a draw; nothing while a draw runs or
    /// its win is shown.
    void shake();
    /// Closes the whole presented stack; posts "addLuckDraw" once it is gone.
    void back();
    /// Sends the draw request.
    void luckDraw();
    /// Presents a draw's answer with "status" 1, by its "begin".
    void resultShow(const foundation::Dict& answer);
    /// Fades the panel in at its shown place; after a win the prize form follows.
    void showLuckView();
    /// Moves the panel out below the screen, then back to its start at once.
    void resetLuckView();
    /// Opens the prize form after a win, on its own.
    void gotoResultView1();
    /// The panel's tap: the prize form again while a win is shown.
    void gotoResultView();
    /// Hides the panel at once (the claim was sent).
    void refreshShakeView();

    /// Whether answers (of the draw, of its delays) still reach the page: not once it closes.
    [[nodiscard]] bool acceptsAnswers() const { return !closing_; }

    [[nodiscard]] const QString& rockid() const { return rockid_; }
    [[nodiscard]] bool isShakeing() const { return isShakeing_; }
    [[nodiscard]] bool isPresent() const { return isPresent_; }
    [[nodiscard]] const foundation::Dict& dataDic() const { return dataDic_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& luckDrawView() const { return luckDrawView_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& resultLabel() const { return resultLabel_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& upView() const { return upView_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& downView() const { return downView_; }
    /// How many draw requests the page has sent.
    [[nodiscard]] int drawCount() const { return draws_; }
    UI_CLASS_NAME(ShakeViewController)

  private:
    void openPrizeForm();
    void schedule(double seconds, void (ShakeViewController::*step)());
    [[nodiscard]] QRectF panelStartFrame() const;
    [[nodiscard]] QRectF panelShownFrame() const;

    QString rockid_;
    std::shared_ptr<ui::View> upView_;
    std::shared_ptr<ui::View> downView_;
    std::shared_ptr<ui::ImageView> upImage_;
    std::shared_ptr<ui::ImageView> downImage_;
    std::shared_ptr<ui::View> luckDrawView_;
    std::shared_ptr<ui::ImageView> prizeImageView_;
    std::shared_ptr<ui::Label> resultLabel_;
    std::shared_ptr<ui::Button> addInfoButton_;
    std::shared_ptr<foundation::HttpTask> manager_;  ///< the latest draw request
    foundation::Dict dataDic_;  ///< the latest answer with "status" 1; empty until one came
    bool isShakeing_ = false;
    bool isPresent_ = false;
    bool closing_ = false;
    int draws_ = 0;
    std::vector<foundation::RunLoop::TaskId> delayed_;
    foundation::Lifetime lifetime_;  ///< the page's observers end with it
};

}  // namespace participation
