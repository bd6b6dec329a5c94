#include "platform/ui/Compositor.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QPainter>
#include <QPainterPath>

#include <sys/mman.h>

#include <cstdint>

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

// `visible`: the part of the view's bounds coordinates that reaches the device through the clips
// above it; subtrees wholly outside it are not visited.
void drawView(QPainter& painter, const View& view, const Animation::Presented& p,
              const QRectF& visible) {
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
    // Square corners are filled and clipped as rectangles: the painter copies whole pixels
    // instead of tracing a path.
    const bool rounded = layer.cornerRadius > 0;
    const QPainterPath shape = rounded ? shapeOf(bounds, layer.cornerRadius) : QPainterPath();
    if (p.backgroundColor.isValid() && p.backgroundColor.alpha() > 0) {
        if (rounded) {
            painter.fillPath(shape, p.backgroundColor);
        } else {
            painter.fillRect(bounds, p.backgroundColor);
        }
    }
    painter.save();
    QRectF inside = visible;
    if (view.clipsToBounds()) {
        if (rounded) {
            painter.setClipPath(shape, Qt::IntersectClip);
        } else {
            painter.setClipRect(bounds, Qt::IntersectClip);
        }
        inside &= bounds;
    }
    const_cast<View&>(view).draw(painter, bounds);
    if (!inside.isEmpty()) {
        // The subviews' extents lie side by side: the rows of a long list that are out of sight
        // cost one rectangle test each, without touching the views.
        const std::vector<QRectF>& extents = view.subviewExtents();
        const auto& children = view.subviews();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (i < extents.size() && !extents[i].intersects(inside)) continue;
            const auto& child = children[i];
            if (child->isHidden()) continue;
            if (!Animation::isAnimating(*child)) {
                // Unanimated: drawn where it stands, so its extent says whether it shows.
                if (child->alpha() < 0.01) continue;
                QTransform toParent;
                if (child->transform().isIdentity()) {
                    const QPointF offset = child->center() - child->bounds().center();
                    toParent = QTransform::fromTranslate(offset.x(), offset.y());
                } else {
                    toParent = child->transformToSuperview();
                }
                const Animation::Presented cp{child->center(), child->bounds(), child->transform(),
                                              child->alpha(), child->backgroundColor()};
                painter.save();
                painter.setTransform(toParent, true);
                bool invertible = true;
                const QTransform back = toParent.inverted(&invertible);
                drawView(painter, *child, cp, invertible ? back.mapRect(inside) : child->bounds());
                painter.restore();
                continue;
            }
            const Animation::Presented cp = Animation::presented(*child);
            if (cp.alpha < 0.01) continue;
            const QTransform toParent = presentedTransform(cp);
            bool invertible = true;
            const QTransform back = toParent.inverted(&invertible);
            if (!invertible) continue;  // flattened to nothing
            painter.save();
            painter.setTransform(toParent, true);
            drawView(painter, *child, cp, back.mapRect(inside));
            painter.restore();
        }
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

// What of the painter's device shows, in the painter's current coordinates.
QRectF visibleArea(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    QRectF area(0, 0, device->width(), device->height());
    bool invertible = true;
    const QTransform back = painter.deviceTransform().inverted(&invertible);
    if (!invertible) return {};
    area = back.mapRect(area);
    if (painter.hasClipping()) area &= painter.clipBoundingRect();
    return area;
}

// A mapping of its own for a screen image, which the kernel may back with large pages: a new
// screenful (the first frame above all) then takes a few page faults instead of one per 4 KB.
struct ScreenMemory {
    void* start;
    std::size_t length;
};

QImage screenImage(QSize pixels) {
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    const qsizetype bytesPerLine = qsizetype{pixels.width()} * 4;
    const std::size_t length =
        (static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(pixels.height()) +
         kLargePage - 1) /
        kLargePage * kLargePage;
    // Mapped one large page longer, then cut to a start on a large-page boundary.
    void* mapped = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (begin + kLargePage - 1) & ~(kLargePage - 1);
    if (aligned > begin) munmap(mapped, aligned - begin);
    if (aligned + length < begin + length + kLargePage) {
        munmap(reinterpret_cast<void*>(aligned + length), begin + kLargePage - aligned);
    }
    void* start = reinterpret_cast<void*>(aligned);
    (void)madvise(start, length, MADV_HUGEPAGE);
    auto* memory = new ScreenMemory{start, length};
    return QImage(
        static_cast<uchar*>(start), pixels.width(), pixels.height(), bytesPerLine,
        QImage::Format_ARGB32_Premultiplied,
        [](void* info) {
            auto* memory = static_cast<ScreenMemory*>(info);
            munmap(memory->start, memory->length);
            delete memory;
        },
        memory);
}

}  // namespace

void Compositor::drawTree(QPainter& painter, const View& view) {
    drawView(painter, view, Animation::presented(view), visibleArea(painter));
}

QImage Compositor::render(const View& view, double scale) {
    const QRectF bounds = view.bounds();
    const QSize pixels(std::max(1, qRound(bounds.width() * scale)),
                       std::max(1, qRound(bounds.height() * scale)));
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
    // The last frame's pixels are drawn over when nobody holds that frame any more, instead of
    // taking (and faulting in) a new screenful of memory every frame.
    static QImage reused;
    if (reused.size() != pixels || !reused.isDetached()) {
        reused = screenImage(pixels);
    }
    reused.fill(Qt::black);
    reused.setDevicePixelRatio(scale);
    QPainter painter(&reused);
    drawScreen(painter);
    painter.end();
    return reused;
}

void Compositor::drawScreen(QPainter& painter) {
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    for (Window* window : Window::visibleWindows()) {
        window->layoutIfNeeded();
        painter.save();
        const Animation::Presented p = Animation::presented(*window);
        painter.setTransform(presentedTransform(p), true);
        drawView(painter, *window, p, visibleArea(painter));
        painter.restore();
    }
}

}  // namespace ui
