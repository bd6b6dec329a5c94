#include "platform/ui/Compositor.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextCaches.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace ui {

// What the compositor reads and keeps in views for its frames.
struct DisplayAccess {
    static bool& baseDrawingReached() { return View::baseDrawingReached(); }
    static void noteOwnDrawing(const View& view, bool drawsContent) {
        if (drawsContent) {
            view.ownDrawing_ = 2;
        } else if (view.ownDrawing_ == 0) {
            view.ownDrawing_ = 1;
        }
    }
    // True unless the view was seen drawing nothing of its own.
    static bool mayDrawContent(const View& view) { return view.ownDrawing_ != 1; }
    static bool drawingKnown(const View& view) { return view.ownDrawing_ != 0; }
    static std::uint64_t identity(const View& view) { return view.identity_; }
};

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

// Whether `rect`, mapped to device pixels by `device`, covers whole pixels, edge to edge.
bool isOnWholePixels(const QTransform& device, const QRectF& rect) {
    if (device.type() > QTransform::TxScale) return false;
    const QRectF r = device.mapRect(rect);
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    return whole(r.left()) && whole(r.top()) && whole(r.right()) && whole(r.bottom());
}

bool isOnWholePixels(const QPainter& painter, const QRectF& rect) {
    return isOnWholePixels(painter.deviceTransform(), rect);
}

// Maps a child's bounds coordinates into its superview's bounds coordinates, as presented.
QTransform presentedTransform(const Animation::Presented& p) {
    QTransform t;
    t.translate(-p.bounds.center().x(), -p.bounds.center().y());
    t *= p.transform;
    t *= QTransform::fromTranslate(p.center.x(), p.center.y());
    return t;
}

// While set, what is drawn before this view (by identity) is covered by its opaque background
// where the painter clips: views whose drawing is known are not drawn until it comes.
std::uint64_t coveredUntil = 0;

// Whether the view's own painting before its subviews can be left out.
bool covered(const View& view) {
    if (coveredUntil == 0) return false;
    if (DisplayAccess::identity(view) == coveredUntil) {
        coveredUntil = 0;
        return false;
    }
    return DisplayAccess::drawingKnown(view);
}

// Whether the unanimated `child` hides everything drawn before it in `inside` (its superview's
// bounds coordinates): shown whole, untransformed, with an opaque square background on whole
// device pixels that spans all of `inside`.
bool hidesWhatIsBelow(const QTransform& device, const View& child, const QRectF& inside) {
    if (child.isHidden() || child.alpha() < 1.0 || Animation::isAnimating(child)) return false;
    if (!child.transform().isIdentity() || child.layer().cornerRadius > 0) return false;
    const QColor colour = child.backgroundColor();
    if (!colour.isValid() || colour.alpha() != 255) return false;
    const QSizeF size = child.bounds().size();
    const QRectF frame(child.center() - QPointF(size.width() / 2, size.height() / 2), size);
    return frame.contains(inside) && isOnWholePixels(device, frame);
}

// The first of the view's subviews to draw: a subview that hides all of what shows of the view
// hides the subviews before it (a cover over a whole screen, a page over the page below).
// `device` maps the view's bounds coordinates to device pixels; `opacity` is what its subviews
// are drawn at. Kept screens gather the subviews drawing will draw with the same test.
std::size_t firstShownSubview(const View& view, const QRectF& inside, const QTransform& device,
                              double opacity) {
    if (opacity < 1.0) return 0;
    // Covers stand on top: only the few topmost subviews are looked at, so that a view with
    // thousands of subviews (the rows of a long list) costs no more per frame than before. A
    // subview's extent holds its frame, so one rectangle test sets aside most of them.
    constexpr std::size_t kTopmostLookedAt = 4;
    const std::vector<QRectF>& extents = view.subviewExtents();
    const auto& children = view.subviews();
    const std::size_t last =
        children.size() > kTopmostLookedAt ? children.size() - kTopmostLookedAt : 0;
    for (std::size_t i = children.size(); i-- > std::max<std::size_t>(last, 1);) {
        if (i < extents.size() && !extents[i].contains(inside)) continue;
        if (hidesWhatIsBelow(device, *children[i], inside)) return i;
    }
    return 0;
}

std::size_t firstShownSubview(const QPainter& painter, const View& view, const QRectF& inside) {
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver) return 0;
    return firstShownSubview(view, inside, painter.deviceTransform(), painter.opacity());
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
    const bool hiddenBelow = covered(view);

    if (!hiddenBelow && layer.shadowOpacity > 0 &&
        (p.backgroundColor.isValid() && p.backgroundColor.alpha() > 0)) {
        QColor shadow = layer.shadowColor;
        shadow.setAlphaF(static_cast<float>(layer.shadowOpacity * shadow.alphaF() * 0.5));
        painter.fillPath(shapeOf(bounds.translated(layer.shadowOffset)
                                     .adjusted(-layer.shadowRadius / 2, -layer.shadowRadius / 2,
                                               layer.shadowRadius / 2, layer.shadowRadius / 2),
                                 layer.cornerRadius + layer.shadowRadius / 2),
                         shadow);
    }
    // Square corners on whole device pixels are filled and clipped as rectangles: the painter
    // fills whole pixels instead of tracing a path (same pixels; other edges keep the path).
    const bool rounded = layer.cornerRadius > 0;
    const bool onWholePixels = !rounded && isOnWholePixels(painter, bounds);
    const QPainterPath shape = onWholePixels ? QPainterPath() : shapeOf(bounds, layer.cornerRadius);
    if (!hiddenBelow && p.backgroundColor.isValid() && p.backgroundColor.alpha() > 0) {
        if (onWholePixels) {
            painter.fillRect(bounds, p.backgroundColor);
        } else {
            painter.fillPath(shape, p.backgroundColor);
        }
    }
    painter.save();
    QRectF inside = visible;
    if (view.clipsToBounds()) {
        if (onWholePixels) {
            painter.setClipRect(bounds, Qt::IntersectClip);
        } else {
            painter.setClipPath(shape, Qt::IntersectClip);
        }
        inside &= bounds;
    }
    DisplayAccess::baseDrawingReached() = false;
    if (!hiddenBelow) const_cast<View&>(view).draw(painter, bounds);
    bool drawsNothing = DisplayAccess::baseDrawingReached();
    if (!inside.isEmpty()) {
        // The subviews' extents lie side by side: the rows of a long list that are out of sight
        // cost one rectangle test each, without touching the views.
        const std::vector<QRectF>& extents = view.subviewExtents();
        const auto& children = view.subviews();
        for (std::size_t i = firstShownSubview(painter, view, inside); i < children.size(); ++i) {
            if (i < extents.size() && !extents[i].intersects(inside)) continue;
            const auto& child = children[i];
            if (child->isHidden()) continue;
            // The part of the view's bounds the child may draw in, and that clip set; false when
            // none of it is in sight.
            const auto clipChild = [&](const QRectF& frame, QRectF& childInside) {
                childInside = inside;
                const std::optional<QRectF> clip = view.clipOfSubview(frame);
                if (!clip) return true;
                childInside &= *clip;
                if (childInside.isEmpty()) return false;
                painter.setClipRect(*clip, Qt::IntersectClip);
                return true;
            };
            QRectF childInside;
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
                if (clipChild(toParent.mapRect(child->bounds()), childInside)) {
                    painter.setTransform(toParent, true);
                    bool invertible = true;
                    const QTransform back = toParent.inverted(&invertible);
                    drawView(painter, *child, cp,
                             invertible ? back.mapRect(childInside) : child->bounds());
                }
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
            if (clipChild(toParent.mapRect(cp.bounds), childInside)) {
                painter.setTransform(toParent, true);
                drawView(painter, *child, cp, back.mapRect(childInside));
            }
            painter.restore();
        }
    }
    // Its overlay and border come after its subviews: covered still if the cover is not among them.
    const bool hiddenAbove = hiddenBelow && coveredUntil != 0;
    if (!hiddenAbove) {
        DisplayAccess::baseDrawingReached() = false;
        const_cast<View&>(view).drawOverlay(painter, bounds);
        drawsNothing = drawsNothing && DisplayAccess::baseDrawingReached();
        // Once a view was seen drawing content of its own, it counts as one that does.
        if (!hiddenBelow) DisplayAccess::noteOwnDrawing(view, !drawsNothing);
    }
    painter.restore();
    if (!hiddenAbove && layer.borderWidth > 0) {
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

// A screen image made on a worker now and written all over there, so that the frame that first
// needs it draws into memory the system has already handed over: on a fresh mapping every page
// a frame first touches is a fault, taken on the drawing thread.
std::future<QImage> screenImageAhead(QSize pixels) {
    auto make = std::make_shared<std::packaged_task<QImage()>>([pixels] {
        QImage image = screenImage(pixels);
        image.fill(Qt::black);
        return image;
    });
    std::future<QImage> image = make->get_future();
    QThreadPool::globalInstance()->start([make] { (*make)(); });
    return image;
}

// The image made ahead when it is done and `pixels` large, else a new one. Never waited for:
// with the workers busy elsewhere, the frame makes its own.
QImage takeScreenImage(std::future<QImage>& ahead, QSize pixels) {
    if (ahead.valid() && ahead.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        QImage image = ahead.get();
        if (image.size() == pixels) return image;
    }
    ahead = {};
    return screenImage(pixels);
}

// The image of `Compositor::prepareScreen`, for the next `renderScreen`.
std::future<QImage>& screenAhead() {
    static std::future<QImage> ahead;
    return ahead;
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
        reused = takeScreenImage(screenAhead(), pixels);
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
    textFrameDrawn();
}

void Compositor::prepareScreen(double scale) {
    const Screen& screen = Screen::main();
    screenAhead() =
        screenImageAhead(QSize(qRound(screen.width() * scale), qRound(screen.height() * scale)));
}

std::uint64_t Compositor::everythingRedrawn_ = 0;

void Compositor::redrawEverything() {
    ++everythingRedrawn_;
}

// --- ScreenBuffer ----------------------------------------------------------------------------

namespace {

QRect pixelsOf(const QTransform& device, const QRectF& rect) {
    return device.mapRect(rect).toAlignedRect();
}

// The whole pixels inside a rectangle that the transform keeps upright; none otherwise.
QRect wholePixelsIn(const QTransform& device, const QRectF& rect) {
    if (rect.isEmpty() || device.type() > QTransform::TxScale || device.m11() <= 0 ||
        device.m22() <= 0) {
        return {};
    }
    const QRectF r = device.mapRect(rect);
    const QPoint topLeft(static_cast<int>(std::ceil(r.left())),
                         static_cast<int>(std::ceil(r.top())));
    const QPoint end(static_cast<int>(std::floor(r.right())),
                     static_cast<int>(std::floor(r.bottom())));
    if (end.x() <= topLeft.x() || end.y() <= topLeft.y()) return {};
    return {topLeft, end - QPoint(1, 1)};
}

// Gathers what each view on the screen presents, visiting the views drawing would visit with
// the whole screen in sight, in the order they are drawn.
void gatherView(std::vector<ScreenBuffer::Item>& out, const View& view,
                const Animation::Presented& p, const QTransform& device, const QRect& clip,
                const QRect& solidClip, double opacity, const QRectF& visible) {
    if (view.isHidden() || p.alpha < 0.01) return;
    ScreenBuffer::Item item;
    const Layer& layer = view.layer();
    item.view = DisplayAccess::identity(view);
    item.device = device;
    item.bounds = p.bounds;
    item.clip = clip;
    item.opacity = opacity * p.alpha;
    item.hasBackground = p.backgroundColor.isValid() && p.backgroundColor.alpha() > 0;
    item.background = item.hasBackground ? p.backgroundColor.rgba() : 0;
    item.cornerRadius = layer.cornerRadius;
    item.borderWidth = layer.borderWidth;
    item.borderColor = layer.borderWidth > 0 ? layer.borderColor.rgba() : 0;
    const bool shadow = layer.shadowOpacity > 0 && item.hasBackground;
    if (shadow) {
        item.shadowColor = layer.shadowColor.rgba();
        item.shadowOpacity = layer.shadowOpacity;
        item.shadowOffset = layer.shadowOffset;
        item.shadowRadius = layer.shadowRadius;
    }
    item.contentMode = static_cast<int>(view.contentMode());
    item.version = view.displayVersion();
    const bool content = DisplayAccess::mayDrawContent(view);
    item.untracked = content && !view.marksDisplayChanges();
    if (!DisplayAccess::drawingKnown(view)) item.unknown = &view;

    const QRect inBounds = pixelsOf(device, p.bounds);
    QRect area = inBounds;
    if (shadow) {
        const double spread = layer.shadowRadius / 2;
        area |= pixelsOf(
            device,
            p.bounds.translated(layer.shadowOffset).adjusted(-spread, -spread, spread, spread));
    }
    area &= clip;
    const QRect innerClip = view.clipsToBounds() ? clip & inBounds : clip;
    // The pixels surely inside the clips: rounded clips leave none below them.
    const QRect innerSolidClip = !view.clipsToBounds() ? solidClip
                                 : layer.cornerRadius > 0
                                     ? QRect()
                                     : solidClip & wholePixelsIn(device, p.bounds);
    if (content) {
        const QRect drawn = pixelsOf(device, view.ownDrawingExtent()) & innerClip;
        area |= drawn;
        item.contentArea = drawn.isEmpty() ? QRect() : drawn.adjusted(-1, -1, 1, 1) & innerClip;
    }
    // Edges drawn with antialiasing reach into the pixels around.
    item.area = area.isEmpty() ? QRect() : area.adjusted(-1, -1, 1, 1) & clip;
    // Where its opaque background or drawing hides whatever was drawn before it.
    if (item.opacity >= 1.0) {
        if (item.hasBackground && qAlpha(item.background) == 255 && layer.cornerRadius <= 0) {
            item.solid = wholePixelsIn(device, p.bounds) & solidClip;
        } else if (content) {
            item.solid = wholePixelsIn(device, view.opaqueDrawingRect()) & innerSolidClip;
        }
    }
    out.push_back(item);

    QRectF inside = visible;
    if (view.clipsToBounds()) inside &= p.bounds;
    if (inside.isEmpty() || innerClip.isEmpty()) return;
    const std::vector<QRectF>& extents = view.subviewExtents();
    const auto& children = view.subviews();
    // What drawing leaves out under a covering subview is not gathered either: it shows nothing,
    // views never drawn would count as changed at every frame, and labels would be laid out to
    // measure them.
    for (std::size_t i = firstShownSubview(view, inside, device, item.opacity); i < children.size();
         ++i) {
        if (i < extents.size() && !extents[i].intersects(inside)) continue;
        const View& child = *children[i];
        if (child.isHidden()) continue;
        const bool animating = Animation::isAnimating(child);
        const Animation::Presented cp =
            animating ? Animation::presented(child)
                      : Animation::Presented{child.center(), child.bounds(), child.transform(),
                                             child.alpha(), child.backgroundColor()};
        if (cp.alpha < 0.01) continue;
        const QTransform toParent = presentedTransform(cp);
        // The clip the view gives the child, as drawing sets it.
        QRect childClip = innerClip;
        QRect childSolidClip = innerSolidClip;
        QRectF childInside = inside;
        if (const std::optional<QRectF> clip = view.clipOfSubview(toParent.mapRect(cp.bounds))) {
            childClip &= pixelsOf(device, *clip);
            childSolidClip &= wholePixelsIn(device, *clip);
            childInside &= *clip;
            if (childInside.isEmpty() || childClip.isEmpty()) continue;
        }
        bool invertible = true;
        const QTransform back = toParent.inverted(&invertible);
        if (!invertible) {
            if (animating) continue;  // flattened to nothing
            gatherView(out, child, cp, toParent * device, childClip, childSolidClip, item.opacity,
                       child.bounds());
            continue;
        }
        gatherView(out, child, cp, toParent * device, childClip, childSolidClip, item.opacity,
                   back.mapRect(childInside));
    }
}

// Joins rectangles that overlap or nearly touch, so that a frame paints few rectangles.
void mergeRects(std::vector<QRect>& rects) {
    constexpr int kNear = 16;
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const QRect grown = rects[i].adjusted(-kNear, -kNear, kNear, kNear);
                if (!grown.intersects(rects[j])) continue;
                rects[i] |= rects[j];
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
                break;
            }
        }
    }
}

}  // namespace

bool ScreenBuffer::Item::looksLike(const Item& o) const {
    return version == o.version && !untracked && !o.untracked && samePlace(o);
}

bool ScreenBuffer::Item::samePlace(const Item& o) const {
    return device == o.device && bounds == o.bounds && clip == o.clip && opacity == o.opacity &&
           hasBackground == o.hasBackground && background == o.background &&
           cornerRadius == o.cornerRadius && borderWidth == o.borderWidth &&
           borderColor == o.borderColor && shadowColor == o.shadowColor &&
           shadowOpacity == o.shadowOpacity && shadowOffset == o.shadowOffset &&
           shadowRadius == o.shadowRadius && contentMode == o.contentMode && area == o.area;
}

ScreenBuffer::ScreenBuffer() = default;
ScreenBuffer::~ScreenBuffer() = default;

void ScreenBuffer::prepare(QSize pixels) {
    prepared_ = screenImageAhead(pixels);
}

QImage ScreenBuffer::takeImage(QSize pixels) {
    return takeScreenImage(prepared_, pixels);
}

void ScreenBuffer::gather(double scale, QRect screen) {
    items_.clear();
    for (Window* window : Window::visibleWindows()) {
        window->layoutIfNeeded();
        const Animation::Presented p = Animation::presented(*window);
        const QTransform device = presentedTransform(p) * QTransform::fromScale(scale, scale);
        bool invertible = true;
        const QTransform back = device.inverted(&invertible);
        if (!invertible) continue;
        gatherView(items_, *window, p, device, screen, screen, 1.0, back.mapRect(QRectF(screen)));
    }
}

QRegion ScreenBuffer::renderFrame(QSize pixels, double scale) {
    const QRect screen(QPoint(0, 0), pixels);
    gather(scale, screen);

    // Partial frames need a clip on whole points that falls on whole pixels.
    const int step = static_cast<int>(std::lround(scale));
    bool whole = whole_ || !partial_ || image_.size() != pixels || scale != scale_ ||
                 everythingSeen_ != Compositor::everythingRedrawn_ || step < 1 ||
                 std::abs(scale - step) > 1e-9;
    std::vector<QRect> damage;
    if (!whole) {
        std::vector<bool> seen(previous_.size(), false);
        std::size_t lastIndex = 0;
        bool first = true;
        for (const Item& item : items_) {
            const auto found = previousIndex_.find(item.view);
            if (found == previousIndex_.end()) {
                if (!item.area.isEmpty()) damage.push_back(item.area);
                continue;
            }
            const std::size_t index = found->second;
            // A view now drawn before one it was drawn after: the order changed.
            if (!first && index < lastIndex) {
                whole = true;
                break;
            }
            first = false;
            lastIndex = index;
            seen[index] = true;
            const Item& before = previous_[index];
            if (item.looksLike(before)) continue;
            // Only its own drawing changed: where that drawing was and is.
            const bool contentOnly = item.version != before.version && !item.untracked &&
                                     !before.untracked && item.samePlace(before);
            const QRect now = contentOnly ? item.contentArea : item.area;
            const QRect then = contentOnly ? before.contentArea : before.area;
            if (!now.isEmpty()) damage.push_back(now);
            if (!then.isEmpty() && then != now) damage.push_back(then);
        }
        for (std::size_t i = 0; i < previous_.size() && !whole; ++i) {
            if (!seen[i] && !previous_[i].area.isEmpty()) damage.push_back(previous_[i].area);
        }
    }
    if (!whole) {
        // Rectangles on whole points, inside the screen.
        for (QRect& r : damage) {
            const int left = r.left() / step * step;
            const int top = r.top() / step * step;
            const int right = (r.right() + 1 + step - 1) / step * step;
            const int bottom = (r.bottom() + 1 + step - 1) / step * step;
            r = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & screen;
        }
        damage.erase(std::remove_if(damage.begin(), damage.end(),
                                    [](const QRect& r) { return r.isEmpty(); }),
                     damage.end());
        mergeRects(damage);
        qint64 area = 0;
        for (const QRect& r : damage) area += qint64{r.width()} * r.height();
        // Past half the screen, one whole frame costs about as much and is surely right.
        if (area * 2 > qint64{pixels.width()} * pixels.height()) whole = true;
    }

    std::swap(previous_, items_);
    previousIndex_.clear();
    previousIndex_.reserve(previous_.size());
    for (std::size_t i = 0; i < previous_.size(); ++i) previousIndex_.emplace(previous_[i].view, i);
    everythingSeen_ = Compositor::everythingRedrawn_;
    scale_ = scale;
    whole_ = false;
    lastWhole_ = whole;

    if (whole) {
        if (image_.size() != pixels) image_ = takeImage(pixels);
        damage.assign(1, screen);
    }
    if (damage.empty()) return {};
    // A rectangle that an opaque view covers whole is drawn from that view up (the topmost such
    // view). Rectangles are never split: drawing cut at a clip edge that runs through a line
    // need not match the same line drawn whole.
    struct Task {
        QRect rect;
        std::uint64_t cover = 0;
    };
    std::vector<Task> tasks;
    QRegion region;
    for (const QRect& r : damage) {
        region |= r;
        std::uint64_t cover = 0;
        if (!whole) {
            for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
                if (it->solid.contains(r)) {
                    cover = it->view;
                    break;
                }
            }
        }
        tasks.push_back({r, cover});
    }
    image_.setDevicePixelRatio(scale);
    QPainter painter(&image_);
    for (const Task& task : tasks) {
        const QRect& r = task.rect;
        const QRectF points(r.x() / scale, r.y() / scale, r.width() / scale, r.height() / scale);
        painter.save();
        if (!whole) painter.setClipRect(points);
        if (task.cover == 0) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(points, Qt::black);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        coveredUntil = task.cover;
        Compositor::drawScreen(painter);
        coveredUntil = 0;
        painter.restore();
    }
    painter.end();
    // Views drawn for the first time now say whether they draw content of their own.
    for (Item& item : previous_) {
        if (item.unknown == nullptr) continue;
        if (DisplayAccess::drawingKnown(*item.unknown)) {
            item.untracked = DisplayAccess::mayDrawContent(*item.unknown) &&
                             !item.unknown->marksDisplayChanges();
        }
        item.unknown = nullptr;  // not followed after this frame
    }
    return region;
}

}  // namespace ui
