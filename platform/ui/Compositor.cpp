#include "platform/ui/Compositor.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

namespace {

QPainterPath shapeOf(const QRectF& rect, double radius) {
    QPainterPath path;
    if (radius > 0) {
        path.addRoundedRect(rect, radius, radius);
    } else {
        path.addRect(rect);
    }
    return path;
}

// Maps a child's bounds coordinates into its superview's bounds coordinates, as presented.
QTransform presentedTransform(const Animation::Presented& p) {
    QTransform t;
    t.translate(-p.bounds.center().x(), -p.bounds.center().y());
    t *= p.transform;
    t *= QTransform::fromTranslate(p.center.x(), p.center.y());
    return t;
}

void drawView(QPainter& painter, const View& view, const Animation::Presented& p) {
    if (view.isHidden() || p.alpha < 0.01) return;
    const QRectF bounds = p.bounds;
    const Layer& layer = view.layer();
    painter.save();
    painter.setOpacity(painter.opacity() * p.alpha);

    if (layer.shadowOpacity > 0 && (p.backgroundColor.isValid() && p.backgroundColor.alpha() > 0)) {
        QColor shadow = layer.shadowColor;
        shadow.setAlphaF(static_cast<float>(layer.shadowOpacity * shadow.alphaF() * 0.5));
        painter.fillPath(shapeOf(bounds.translated(layer.shadowOffset)
                                     .adjusted(-layer.shadowRadius / 2, -layer.shadowRadius / 2,
                                               layer.shadowRadius / 2, layer.shadowRadius / 2),
                                 layer.cornerRadius + layer.shadowRadius / 2),
                         shadow);
    }
    const QPainterPath shape = shapeOf(bounds, layer.cornerRadius);
    if (p.backgroundColor.isValid() && p.backgroundColor.alpha() > 0) {
        painter.fillPath(shape, p.backgroundColor);
    }
    painter.save();
    if (view.clipsToBounds()) painter.setClipPath(shape, Qt::IntersectClip);
    const_cast<View&>(view).draw(painter, bounds);
    for (const auto& child : view.subviews()) {
        const Animation::Presented cp = Animation::presented(*child);
        if (child->isHidden() || cp.alpha < 0.01) continue;
        painter.save();
        painter.setTransform(presentedTransform(cp), true);
        drawView(painter, *child, cp);
        painter.restore();
    }
    const_cast<View&>(view).drawOverlay(painter, bounds);
    painter.restore();
    if (layer.borderWidth > 0) {
        const double inset = layer.borderWidth / 2;
        QPen pen(layer.borderColor, layer.borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shapeOf(bounds.adjusted(inset, inset, -inset, -inset),
                                 std::max(0.0, layer.cornerRadius - inset)));
    }
    painter.restore();
}

}  // namespace

void Compositor::drawTree(QPainter& painter, const View& view) {
    drawView(painter, view, Animation::presented(view));
}

QImage Compositor::render(const View& view, double scale) {
    const QRectF bounds = view.bounds();
    const QSize pixels(std::max(1, qRound(bounds.width() * scale)), std::max(1, qRound(bounds.height() * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    painter.translate(-bounds.topLeft());
    const_cast<View&>(view).layoutIfNeeded();
    drawTree(painter, view);
    painter.end();
    return image;
}

QImage Compositor::renderScreen(double scale) {
    const Screen& screen = Screen::main();
    const QSize pixels(qRound(screen.width() * scale), qRound(screen.height() * scale));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    drawScreen(painter);
    painter.end();
    return image;
}

void Compositor::drawScreen(QPainter& painter) {
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    for (Window* window : Window::visibleWindows()) {
        window->layoutIfNeeded();
        painter.save();
        const Animation::Presented p = Animation::presented(*window);
        painter.setTransform(presentedTransform(p), true);
        drawView(painter, *window, p);
        painter.restore();
    }
}

}  // namespace ui
