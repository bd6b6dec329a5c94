#pragma once
// Draws view trees with QPainter: backgrounds, layer corners, borders and shadows, each view's
// own content, clipping where asked, subviews under their transforms, with what animations
// present at the current time.

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QTransform>

#include <cstdint>
#include <future>
#include <unordered_map>
#include <vector>

class QPainter;

namespace ui {

class View;

class Compositor {
  public:
    /// A view and its subtree as an image of its bounds' size at the given scale.
    [[nodiscard]] static QImage render(const View& view, double scale);
    /// Every visible window of the application, in window-level order, as the screen shows it.
    [[nodiscard]] static QImage renderScreen(double scale);
    /// Makes the image of the next `renderScreen` at `scale` on a worker now (see
    /// `ScreenBuffer::prepare`), for a first frame drawn with no window.
    static void prepareScreen(double scale);
    /// Draws every visible window onto the painter, whose coordinates are screen points (the
    /// window host paints its widget this way, with no picture in between). Each call ends a
    /// frame for the text caches, whose sizes follow what the frames draw.
    static void drawScreen(QPainter& painter);
    /// Draws a view (in its bounds coordinates, as the painter stands) and its subtree.
    static void drawTree(QPainter& painter, const View& view);
    /// Every kept screen image draws its whole screen at its next frame: for changes whose
    /// extent on the screen is not known (a tint that views below draw with).
    static void redrawEverything();

  private:
    friend class ScreenBuffer;
    static std::uint64_t everythingRedrawn_;
};

/// A screen image kept from frame to frame. Each frame compares what every view on the screen
/// presents (its place, size and transform as presented, opacity, clip, colours, layer and the
/// count of its setNeedsDisplay calls) with the frame before and redraws only the rectangles
/// that changed: the old and the new place of what moved, appeared or went. Views whose class
/// draws content of its own without marking its changes are redrawn every frame. The whole
/// screen is drawn at the first frame, after a change of size or scale, when views changed their
/// order, when the changes cover most of the screen, and after Compositor::redrawEverything().
class ScreenBuffer {
  public:
    ScreenBuffer();
    ~ScreenBuffer();
    ScreenBuffer(const ScreenBuffer&) = delete;
    ScreenBuffer& operator=(const ScreenBuffer&) = delete;

    /// Brings the image up to date for a screen of `pixels` at `scale` pixels per point. Returns
    /// the part redrawn, in pixels (empty when nothing on the screen changed).
    QRegion renderFrame(QSize pixels, double scale);
    /// Makes the image for a screen of `pixels` on a worker now, writing all of it there, so
    /// that the first frame draws into memory the system has already handed over: on a fresh
    /// mapping every page a frame first touches is a fault, taken on the drawing thread.
    void prepare(QSize pixels);
    [[nodiscard]] const QImage& image() const { return image_; }
    /// The next frame draws the whole screen.
    void invalidate() { whole_ = true; }
    /// Whether frames may redraw a part of the screen only (the default); when off, each frame
    /// draws the whole screen.
    void setPartialRedraw(bool partial) { partial_ = partial; }
    /// Whether the last frame drew the whole screen.
    [[nodiscard]] bool lastFrameWasWhole() const { return lastWhole_; }

    /// What one view presented at a frame (public for the helpers that gather it).
    struct Item {
        std::uint64_t view = 0;
        QTransform device;  // bounds coordinates -> pixels
        QRectF bounds;
        QRect clip;  // pixels the clips above it leave
        double opacity = 1;
        QRgb background = 0;
        bool hasBackground = false;
        double cornerRadius = 0;
        double borderWidth = 0;
        QRgb borderColor = 0;
        QRgb shadowColor = 0;
        double shadowOpacity = 0;
        QPointF shadowOffset;
        double shadowRadius = 0;
        int contentMode = 0;
        std::uint32_t version = 0;
        bool untracked = false;         // redrawn every frame
        const View* unknown = nullptr;  // not drawn before: what it draws is learned this frame
        QRect area;                     // the pixels it covers
        QRect contentArea;              // the pixels its own drawing may cover
        QRect solid;  // pixels its opaque background or drawing surely covers (or none)
        [[nodiscard]] bool looksLike(const Item& other) const;
        /// All but its own drawing is as in the other.
        [[nodiscard]] bool samePlace(const Item& other) const;
    };

  private:
    void gather(double scale, QRect screen);
    // The prepared image when it is `pixels` large, else a new one.
    QImage takeImage(QSize pixels);

    QImage image_;
    std::future<QImage> prepared_;
    double scale_ = 0;
    bool whole_ = true;
    bool partial_ = true;
    bool lastWhole_ = true;
    std::uint64_t everythingSeen_ = 0;
    std::vector<Item> items_;
    std::vector<Item> previous_;
    std::unordered_map<std::uint64_t, std::size_t> previousIndex_;
};

}  // namespace ui
