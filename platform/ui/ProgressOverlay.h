#pragma once
// The progress overlay laid over a view (usually the key window): a rounded dark box with a
// spinner above a label, a picture above a label (status notices), or the label alone (text
// mode, for toasts). Shown and hidden with a
// short fade; it can hide itself after a delay and removes itself from its view once hidden.

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <QImage>

#include <functional>

namespace ui {

class ProgressOverlay : public View {
  public:
    enum class Mode { Indeterminate, Text, Image };

    /// An overlay covering the view's bounds, not yet shown.
    explicit ProgressOverlay(const View& over);

    /// Adds an overlay to the view and shows it.
    static std::shared_ptr<ProgressOverlay> showOn(View& view, Mode mode, const QString& text,
                                                   bool animated);

    Mode mode = Mode::Indeterminate;
    QString labelText;
    /// The picture above the label in image mode.
    QImage image;
    /// Dims everything under the overlay (the blocking overlay of uploads).
    bool dimBackground = false;
    /// Hides and removes the overlay, after a delay in seconds.
    void hide(bool animated, double afterDelay = 0);
    [[nodiscard]] bool isShown() const { return shown_; }
    std::function<void()> onHidden;

    UI_CLASS_NAME(ProgressOverlay)
    [[nodiscard]] QString displayedText() const override { return labelText; }
    void draw(QPainter& painter, const QRectF& rect) override;
    [[nodiscard]] View* hitTest(const QPointF& point) override;

  private:
    void show(bool animated);
    [[nodiscard]] QRectF boxRect() const;

    bool shown_ = false;
    foundation::Timer hideTimer_;
    foundation::Timer spin_;
    double angle_ = 0;
};

}  // namespace ui
