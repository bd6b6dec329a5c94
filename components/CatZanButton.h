#pragma once
// The animated like control of the bottom bars: it shows a liked or a not-liked image, flips its
// state on a tap, hands the tap to its owner's click handler, floats "+1" or "-1" above itself
// and pops its image in with a spring. The liked state belongs to the owner's record: the owner
// sets it from the record and again from the server's answer. Owned by its superview.

#include "platform/ui/Control.h"

#include <QImage>

#include <functional>
#include <memory>

namespace ui {
class ImageView;
class Label;
class TapGestureRecognizer;
}  // namespace ui

namespace components {

class CatZanButton : public ui::Control {
  public:
    using ClickHandler = std::function<void(CatZanButton& button)>;

    /// 45 x 45 at the origin with the default like images.
    CatZanButton();
    /// The given frame with the default like images.
    explicit CatZanButton(const QRectF& frame);
    CatZanButton(const QRectF& frame, const QImage& zanImage, const QImage& unZanImage);

    [[nodiscard]] bool isZan() const { return isZan_; }
    /// Shows the state's image at once: no animation, no handler call.
    void setIsZan(bool isZan);
    /// 0 pops the image with a spring on every tap; any other value leaves the pop out.
    [[nodiscard]] int type() const { return type_; }
    void setType(int type) { type_ = type; }
    [[nodiscard]] const ClickHandler& clickHandler() const { return clickHandler_; }
    void setClickHandler(ClickHandler handler) { clickHandler_ = std::move(handler); }

    /// The tap: flips the state, calls the handler, floats the score and pops the image.
    void zanAnimationPlay();

    [[nodiscard]] const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    /// The label that floats "+1" or "-1".
    [[nodiscard]] const std::shared_ptr<ui::Label>& scoreLabel() const { return scoreLabel_; }
    UI_CLASS_NAME(CatZanButton)

  private:
    void setUp();

    bool isZan_ = false;
    int type_ = 0;
    ClickHandler clickHandler_;
    QImage zanImage_;
    QImage unZanImage_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> scoreLabel_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
};

}  // namespace components
