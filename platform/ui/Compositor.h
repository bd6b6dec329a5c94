#pragma once
// Draws view trees with QPainter: backgrounds, layer corners, borders and shadows, each view's
// own content, clipping where asked, subviews under their transforms, with what animations
// present at the current time.

#include <QImage>
#include <QSize>

class QPainter;

namespace ui {

class View;

class Compositor {
  public:
    /// A view and its subtree as an image of its bounds' size at the given scale.
    [[nodiscard]] static QImage render(const View& view, double scale);
    /// Every visible window of the application, in window-level order, as the screen shows it.
    [[nodiscard]] static QImage renderScreen(double scale);
    /// Draws every visible window onto the painter, whose coordinates are screen points (the
    /// window host paints its widget this way, with no picture in between).
    static void drawScreen(QPainter& painter);
    /// Draws a view (in its bounds coordinates, as the painter stands) and its subtree.
    static void drawTree(QPainter& painter, const View& view);
};

}  // namespace ui
