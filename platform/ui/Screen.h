#pragma once
// The phone's screen: its size in points and its scale (pixels per point). Chosen once at start;
// the layouts read it as W and H.

#include <QRectF>
#include <QSizeF>

namespace ui {

class Screen {
  public:
    /// The screen in use (375 x 667 at scale 2 unless configured).
    static const Screen& main();
    /// Chooses the screen size; 414-point-wide screens have scale 3, the others 2.
    static void configure(const QSizeF& points);

    [[nodiscard]] QRectF bounds() const { return QRectF(QPointF(0, 0), size_); }
    [[nodiscard]] double width() const { return size_.width(); }
    [[nodiscard]] double height() const { return size_.height(); }
    [[nodiscard]] double scale() const { return scale_; }

  private:
    QSizeF size_{375, 667};
    double scale_ = 2.0;
};

}  // namespace ui
