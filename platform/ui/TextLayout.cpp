#include "platform/ui/TextLayout.h"

#include "platform/ui/TextCaches.h"

#include <QCache>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QHashFunctions>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <list>
#include <map>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace ui {

namespace {

constexpr double kUnlimitedWidth = 1.0e6;
const QChar kEllipsis(0x2026);

// Line feeds of any kind become line separators, which QTextLayout breaks at.
QString normalized(const QString& text) {
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : s) {
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) c = QChar::LineSeparator;
    }
    return s;
}

QTextOption optionFor(LineBreakMode mode) {
    QTextOption option;
    option.setWrapMode(mode == LineBreakMode::CharWrap ? QTextOption::WrapAnywhere
                                                       : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    return option;
}

// A single unwrapped line of its own.
std::unique_ptr<QTextLayout> singleLine(const QString& text, const QFont& font, double y) {
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option = optionFor(LineBreakMode::Clip);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(kUnlimitedWidth);
    line.setPosition(QPointF(0, y));
    layout->endLayout();
    return layout;
}

double naturalWidth(const QString& text, const QFont& font) {
    return singleLine(text, font, 0)->lineAt(0).naturalTextWidth();
}

std::vector<int> graphemeBoundaries(const QString& s) {
    std::vector<int> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary()) {
        bounds.push_back(static_cast<int>(p));
    }
    if (bounds.back() != s.size()) bounds.push_back(static_cast<int>(s.size()));
    return bounds;
}

QString chopSpaces(QString s) {
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

// Shortens `s` with an ellipsis until it fits `width`; `force` puts an ellipsis in even when
// it fits (more text follows).
QString elide(const QString& s, const QFont& font, double width, LineBreakMode mode, bool force) {
    if (!force && naturalWidth(s, font) <= width) return s;
    const auto b = graphemeBoundaries(s);
    const int n = static_cast<int>(b.size()) - 1;
    const auto candidate = [&](int keep) -> QString {
        switch (mode) {
            case LineBreakMode::TruncateHead:
                return kEllipsis + s.mid(b[n - keep]).trimmed();
            case LineBreakMode::TruncateMiddle: {
                const int left = (keep + 1) / 2;
                const int right = keep - left;
                return chopSpaces(s.left(b[left])) + kEllipsis + s.mid(b[n - right]).trimmed();
            }
            default:
                return chopSpaces(s.left(b[keep])) + kEllipsis;
        }
    };
    int lo = 0;
    int hi = force ? n : std::max(0, n - 1);
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (naturalWidth(candidate(mid), font) <= width) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return candidate(lo);
}

// --- What the frames draw ------------------------------------------------------------------

// The laid-out texts and the pictures of text are kept for three times what the recent frames
// drew: what is on screen and a screen either way, so that a list scrolled back and forth finds
// its text laid out and pictured. Never less than the least sizes, never more than the most.
// A list flung one way past that makes the pictures of the rows coming into sight in the
// buffers of those that went, which costs no more than keeping more would save. The least
// picture bytes are about a screenful of pixels (375 x 667 points at scale 2).
constexpr std::size_t kLeastLayouts = 512;
constexpr std::size_t kMostLayouts = 8192;
constexpr qint64 kLeastPictureKilobytes = 4 * 1024;
constexpr qint64 kMostPictureKilobytes = 96 * 1024;
constexpr int kScreensKept = 3;

class FrameDemand {
  public:
    // A layout asked for or drawn in this frame.
    void used(const TextLayout* layout) { layouts_.insert(layout); }
    void drewPicture(qint64 kilobytes) { pictureKilobytes_ += kilobytes; }

    // The frame is done: the sizes follow the largest of the recent frames.
    void frameEnded() {
        recent_[next_] = {layouts_.size(), pictureKilobytes_};
        next_ = (next_ + 1) % recent_.size();
        layouts_.clear();
        pictureKilobytes_ = 0;
        std::size_t layouts = 0;
        qint64 kilobytes = 0;
        for (const Frame& frame : recent_) {
            layouts = std::max(layouts, frame.layouts);
            kilobytes = std::max(kilobytes, frame.pictureKilobytes);
        }
        layoutCapacity_ = std::clamp(layouts * kScreensKept, kLeastLayouts, kMostLayouts);
        pictureBudget_ =
            std::clamp(kilobytes * kScreensKept, kLeastPictureKilobytes, kMostPictureKilobytes);
    }

    [[nodiscard]] std::size_t layoutCapacity() const { return layoutCapacity_; }
    [[nodiscard]] qint64 pictureBudgetKilobytes() const { return pictureBudget_; }

  private:
    struct Frame {
        std::size_t layouts = 0;
        qint64 pictureKilobytes = 0;
    };
    std::array<Frame, 60> recent_{};  // about a second of frames
    std::size_t next_ = 0;
    std::unordered_set<const TextLayout*> layouts_;
    qint64 pictureKilobytes_ = 0;
    std::size_t layoutCapacity_ = kLeastLayouts;
    qint64 pictureBudget_ = kLeastPictureKilobytes;
};

FrameDemand& frameDemand() {
    static FrameDemand demand;
    return demand;
}

// --- Cache ---------------------------------------------------------------------------------

struct Key {
    QString text;
    QString font;
    double width;
    int lines;
    LineBreakMode mode;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    std::size_t operator()(const Key& k) const {
        std::size_t h = qHash(k.text);
        h = h * 31 + qHash(k.font);
        h = h * 31 + qHash(k.width);
        h = h * 31 + static_cast<std::size_t>(k.lines);
        return h * 31 + static_cast<std::size_t>(k.mode);
    }
};

class Cache {
  public:
    std::shared_ptr<const TextLayout> get(const Key& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }
    void put(const Key& key, std::shared_ptr<const TextLayout> layout) {
        order_.emplace_front(key, std::move(layout));
        index_[key] = order_.begin();
        while (order_.size() > frameDemand().layoutCapacity()) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

  private:
    using Entry = std::pair<Key, std::shared_ptr<const TextLayout>>;
    std::list<Entry> order_;
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
};

Cache& cache() {
    static Cache c;
    return c;
}

// --- Kept pictures of drawn text -----------------------------------------------------------

std::atomic<quint64> nextSerial{1};
std::atomic<quint64> layoutsAsked{0};
std::atomic<quint64> layoutsMade{0};
std::atomic<quint64> picturesMade{0};

// Everything that changes the pixels of a layout drawn with a pen colour: the layout (text,
// font, width, lines, break mode), the colour, the colour under the text, the placement of its
// lines across the width, the scale, where the text starts within its first device pixel and the
// painter's antialiasing. The whole pixel it starts on only moves the picture.
struct PictureKey {
    quint64 layout;
    QRgb color;
    QRgb under;
    int alignment;
    int hints;
    double width;
    double scale;
    double phaseX;
    double phaseY;
    bool operator==(const PictureKey&) const = default;
};

size_t qHash(const PictureKey& k, size_t seed) {
    return qHashMulti(seed, k.layout, k.color, k.under, k.alignment, k.hints, k.width, k.scale,
                      k.phaseX, k.phaseY);
}

// Whether every pixel of `area` (inside the image) is `colour`.
bool isOneColour(const QImage& image, const QRect& area, QRgb colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + area.left();
        QRgb differing = 0;
        for (int x = 0; x < area.width(); ++x) differing |= line[x] ^ colour;
        if (differing != 0) return false;
    }
    return true;
}

std::atomic<quint64> buffersAllocated{0};

// The pixel memory of pictures. A picture that goes leaves its buffer here for the next picture
// of about its size: a list flung through more text than the pictures may keep makes a picture
// for every row that comes into sight, and a buffer taken from the system for each would cost
// its pages faulted in (and, when freed, a mapping undone on every processor) in the frame.
class PictureBuffers {
  public:
    // What precedes the pixels of a buffer: its size and where it goes back to.
    struct alignas(64) Header {
        PictureBuffers* owner;
        qint64 bytes;  // of pixels
    };

    PictureBuffers() = default;
    PictureBuffers(const PictureBuffers&) = delete;
    PictureBuffers& operator=(const PictureBuffers&) = delete;
    ~PictureBuffers() { releaseUntil(0); }

    // The size a new buffer for `bytes` gets: rounded up by an eighth at most, so that a
    // slightly larger picture later fits it too.
    static qint64 roundedUp(qint64 bytes) {
        const qint64 step = std::max<qint64>(256, std::bit_floor(static_cast<quint64>(bytes)) / 8);
        return (bytes + step - 1) / step * step;
    }

    // A spare buffer that holds `bytes` without wasting more than a quarter, or none.
    Header* takeSpare(qint64 bytes) {
        const auto it = bySize_.lower_bound(bytes);
        if (it == bySize_.end() || it->first > roundedUp(bytes) + roundedUp(bytes) / 8) {
            return nullptr;
        }
        Header* header = *it->second;
        byAge_.erase(it->second);
        bySize_.erase(it);
        spareBytes_ -= header->bytes;
        return header;
    }

    // A new buffer of the size `roundedUp(bytes)`.
    Header* allocate(qint64 bytes) {
        const qint64 size = roundedUp(bytes);
        void* memory = std::malloc(sizeof(Header) + static_cast<std::size_t>(size));
        if (memory == nullptr) return nullptr;
        buffersAllocated.fetch_add(1, std::memory_order_relaxed);
        return new (memory) Header{this, size};
    }

    // A picture's buffer that is no longer drawn.
    void giveBack(Header* header) {
        byAge_.push_back(header);
        bySize_.emplace(header->bytes, std::prev(byAge_.end()));
        spareBytes_ += header->bytes;
    }

    // Frees the spare buffer longest unused.
    void releaseOldest() {
        if (byAge_.empty()) return;
        Header* header = byAge_.front();
        auto [first, last] = bySize_.equal_range(header->bytes);
        for (auto it = first; it != last; ++it) {
            if (it->second == byAge_.begin()) {
                bySize_.erase(it);
                break;
            }
        }
        byAge_.pop_front();
        spareBytes_ -= header->bytes;
        header->~Header();
        std::free(header);
    }

    // Frees the spare buffers longest unused until at most `bytes` are left.
    void releaseUntil(qint64 bytes) {
        while (spareBytes_ > bytes && !byAge_.empty()) releaseOldest();
    }

    [[nodiscard]] qint64 spareBytes() const { return spareBytes_; }

    static uchar* pixels(Header* header) { return reinterpret_cast<uchar*>(header + 1); }

  private:
    std::list<Header*> byAge_;
    std::multimap<qint64, std::list<Header*>::iterator> bySize_;
    qint64 spareBytes_ = 0;
};

// A picture's image gives its buffer back when the last copy of it goes.
void giveBufferBack(void* info) {
    auto* header = static_cast<PictureBuffers::Header*>(info);
    header->owner->giveBack(header);
}

struct Picture {
    QImage image;      // the text on the colour under it
    QPoint offset;     // of the picture's top left from the pixel the text starts on
    qint64 bytes = 0;  // of its buffer
};

struct PictureKeyHash {
    std::size_t operator()(const PictureKey& key) const { return qHash(key, 0); }
};

// At most what the frames' demand allows of pictures and spare buffers together, the least
// recently drawn pictures going first; text that would need a picture larger than
// kMaxPictureKilobytes (a long article) is drawn glyph by glyph.
class KeptPictures {
  public:
    static constexpr qint64 kMaxPictureKilobytes = 2 * 1024;
    // Spare buffers may hold up to this part of the budget before pictures go to make room.
    static constexpr qint64 kSpareShare = 4;

    KeptPictures() = default;
    KeptPictures(const KeptPictures&) = delete;
    KeptPictures& operator=(const KeptPictures&) = delete;
    ~KeptPictures() { clear(); }

    const Picture* find(const PictureKey& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }

    // Whether a picture is made now. The first time a text is drawn it is; a text drawn again at
    // another fraction of a pixel (moving by fractions) gets one only the second time it is
    // drawn at the same fraction, so that text that moves every frame is not kept for nothing.
    bool shouldMake(const PictureKey& key) {
        PictureKey anyPhase = key;
        anyPhase.phaseX = anyPhase.phaseY = 0;
        const QPointF phase(key.phaseX, key.phaseY);
        if (const QPointF* made = madeAt_.object(anyPhase); made == nullptr || *made == phase) {
            return true;
        }
        if (asked_.remove(key)) return true;
        asked_.insert(key, new bool(true));
        return false;
    }

    void setBudget(qint64 bytes) {
        budget_ = bytes;
        fitWithin();
    }

    // A picture of `size` to draw a text into (its pixels undefined), in a spare buffer where
    // one fits. Otherwise room is made in the budget: spare buffers beyond a quarter of it go
    // first (longest unused first), then the least recently drawn pictures, whose buffers may
    // fit; only then is a buffer taken from the system. Its image is null when the memory cannot
    // be had.
    Picture newPicture(QSize size, QPoint offset) {
        const qint64 bytes = qint64{size.width()} * size.height() * 4;
        const qint64 rounded = PictureBuffers::roundedUp(bytes);
        PictureBuffers::Header* header = buffers_.takeSpare(bytes);
        while (header == nullptr && keptBytes_ + buffers_.spareBytes() + rounded > budget_) {
            if (order_.empty() || buffers_.spareBytes() > budget_ / kSpareShare) {
                if (buffers_.spareBytes() == 0) break;
                buffers_.releaseOldest();
            } else {
                dropLeastRecent();
                header = buffers_.takeSpare(bytes);
            }
        }
        if (header == nullptr) header = buffers_.allocate(bytes);
        if (header == nullptr) return {};
        QImage image(PictureBuffers::pixels(header), size.width(), size.height(),
                     qsizetype{size.width()} * 4, QImage::Format_ARGB32_Premultiplied,
                     giveBufferBack, header);
        return {std::move(image), offset, header->bytes};
    }

    const Picture* keep(const PictureKey& key, Picture picture) {
        PictureKey anyPhase = key;
        anyPhase.phaseX = anyPhase.phaseY = 0;
        madeAt_.insert(anyPhase, new QPointF(key.phaseX, key.phaseY));
        if (const auto it = index_.find(key); it != index_.end()) drop(it->second);
        keptBytes_ += picture.bytes;
        order_.emplace_front(key, std::move(picture));
        index_.emplace(key, order_.begin());
        fitWithin();
        return index_.contains(key) ? &order_.front().second : nullptr;
    }

    [[nodiscard]] KeptTextUsage usage() const {
        return {static_cast<int>(order_.size()), keptBytes_, buffers_.spareBytes()};
    }
    void clear() {
        while (!order_.empty()) dropLeastRecent();
        buffers_.releaseUntil(0);
        madeAt_.clear();
        asked_.clear();
    }

  private:
    using Entry = std::pair<PictureKey, Picture>;

    void drop(std::list<Entry>::iterator it) {
        keptBytes_ -= it->second.bytes;
        index_.erase(it->first);
        order_.erase(it);  // its buffer goes back with its image
    }
    void dropLeastRecent() { drop(std::prev(order_.end())); }

    // Frees spare buffers, then the least recently drawn pictures, until all fit the budget.
    void fitWithin() {
        buffers_.releaseUntil(std::max<qint64>(0, budget_ - keptBytes_));
        while (keptBytes_ > budget_ && !order_.empty()) dropLeastRecent();
        buffers_.releaseUntil(std::max<qint64>(0, budget_ - keptBytes_));
    }

    PictureBuffers buffers_;  // goes after the pictures, which give their buffers back to it
    std::list<Entry> order_;  // most recently drawn first
    std::unordered_map<PictureKey, std::list<Entry>::iterator, PictureKeyHash> index_;
    qint64 keptBytes_ = 0;
    qint64 budget_ = kLeastPictureKilobytes * 1024;
    QCache<PictureKey, QPointF> madeAt_{1024};
    QCache<PictureKey, bool> asked_{1024};
};

KeptPictures& keptPictures() {
    static KeptPictures pictures;
    return pictures;
}

}  // namespace

TextLayout::TextLayout(const QString& text, const QFont& font, double width, int maxLines,
                       LineBreakMode mode)
    : serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {
    lineHeight_ = QFontMetricsF(font).height();
    width_ = width > 0 ? width : kUnlimitedWidth;
    if (text.isEmpty()) return;

    const QString s = normalized(text);
    main_ = std::make_unique<QTextLayout>(s, font);
    main_->setTextOption(optionFor(mode));
    main_->setCacheEnabled(true);
    main_->beginLayout();
    double y = 0;
    while (maxLines <= 0 || static_cast<int>(lines_.size()) < maxLines) {
        QTextLine line = main_->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, y));
        lines_.push_back(
            {main_.get(), line.lineNumber(), y, line.naturalTextWidth(), line.height(), false});
        y += line.height();
    }
    main_->endLayout();
    if (lines_.empty()) return;

    const QTextLine last = main_->lineAt(lines_.back().index);
    truncated_ = last.textStart() + last.textLength() < s.size();
    if (truncated_ && mode != LineBreakMode::WordWrap && mode != LineBreakMode::CharWrap) {
        // The last line shows the rest of the text, cut at the width or shortened to fit it.
        QString rest = s.mid(last.textStart());
        const qsizetype feed = rest.indexOf(QChar::LineSeparator);
        const bool moreLines = feed >= 0;
        if (mode == LineBreakMode::Clip || mode == LineBreakMode::TruncateTail) {
            if (moreLines) rest.truncate(feed);
        } else {
            rest.replace(QChar::LineSeparator, u' ');
        }
        if (mode != LineBreakMode::Clip) rest = elide(rest, font, width_, mode, moreLines);
        const double top = lines_.back().y;
        extra_.push_back(singleLine(rest, font, top));
        const QTextLine shortened = extra_.back()->lineAt(0);
        const double natural = shortened.naturalTextWidth();
        lines_.back() = {extra_.back().get(), 0, top, natural, shortened.height(),
                         natural > width_};
        y = top + shortened.height();
    }
    double widest = 0;
    for (const Line& line : lines_) widest = std::max(widest, std::min(line.width, width_));
    size_ = QSizeF(widest, y);
}

TextLayout::~TextLayout() = default;

double TextLayout::lineX(const Line& line, Qt::Alignment alignment, double width) const {
    const double w = std::min(line.width, width);
    if (alignment & Qt::AlignHCenter) return (width - w) / 2;
    if (alignment & Qt::AlignRight) return width - w;
    return 0;
}

QRectF TextLayout::lastLineRect(Qt::Alignment alignment, double width) const {
    if (lines_.empty()) {
        const Line empty{nullptr, 0, 0, 0, lineHeight_, false};
        return QRectF(lineX(empty, alignment, width), 0, 0, lineHeight_);
    }
    const Line& line = lines_.back();
    const double x = lineX(line, alignment, width);
    return QRectF(x, line.y, std::min(line.width, width), line.height);
}

QRectF TextLayout::inkRect(Qt::Alignment alignment, double width) const {
    if (lineInk_.empty()) {
        for (const Line& line : lines_) {
            QRectF ink;
            for (const QGlyphRun& run : line.layout->lineAt(line.index).glyphRuns()) {
                const QRawFont font = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                    ink |= font.boundingRect(glyphs[i]).translated(positions[i]);
                }
            }
            lineInk_.push_back(ink);
        }
    }
    QRectF ink;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        QRectF lineInk = lineInk_[i].translated(lineX(line, alignment, width), 0);
        if (line.clipped || line.width > width + 0.5) {
            lineInk &= QRectF(0, line.y, width, line.height);
        }
        ink |= lineInk;
    }
    return ink;
}

void TextLayout::draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment) const {
    if (lines_.empty()) return;
    frameDemand().used(this);
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const QPen& pen = painter.pen();
    const QFont& font = main_->font();
    QPaintDevice* target = painter.device();
    const auto* screen = target != nullptr && target->devType() == QInternal::Image
                             ? static_cast<const QImage*>(target)
                             : nullptr;
    if (screen == nullptr || screen->format() != QImage::Format_ARGB32_Premultiplied ||
        device.type() > QTransform::TxScale || scale <= 0 || device.m22() != scale ||
        painter.opacity() < 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern || font.underline() ||
        font.strikeOut() || font.overline() || painter.paintEngine() == nullptr ||
        painter.paintEngine()->type() != QPaintEngine::Raster) {
        drawGlyphs(painter, rect, alignment);
        return;
    }
    const QPointF origin = device.map(rect.topLeft());
    const QPoint whole(static_cast<int>(std::floor(origin.x())),
                       static_cast<int>(std::floor(origin.y())));
    const QPointF phase = origin - QPointF(whole);
    const QRectF ink = inkRect(alignment, rect.width());
    if (ink.isEmpty()) return;  // only spaces
    // The glyphs' pixels, with a margin for the hinting and antialiasing of the scaled font.
    const QRect pixels = QRectF(phase + ink.topLeft() * scale, ink.size() * scale)
                             .toAlignedRect()
                             .adjusted(-2, -2, 2, 2);
    // Only text wholly in sight is kept: glyphs cut by an edge are drawn as the painter cuts
    // them.
    const QRect shown = pixels.translated(whole);
    bool inSight = screen->rect().contains(shown);
    if (inSight && painter.hasClipping()) {
        inSight = QRectF(device.mapRect(painter.clipBoundingRect())).contains(QRectF(shown));
    }
    // The blending of antialiased glyphs depends on what lies under them, so a picture holds
    // the text on the colour under it; text on anything but one opaque colour (a picture) is
    // drawn glyph by glyph.
    const QRgb under = inSight ? screen->pixel(shown.topLeft()) : 0;
    if (!inSight || qAlpha(under) != 255 || !isOneColour(*screen, shown, under)) {
        drawGlyphs(painter, rect, alignment);
        return;
    }
    const PictureKey key{serial_,
                         pen.color().rgba(),
                         under,
                         static_cast<int>(alignment & Qt::AlignHorizontal_Mask),
                         static_cast<int>(painter.renderHints()),
                         rect.width(),
                         scale,
                         phase.x(),
                         phase.y()};
    KeptPictures& kept = keptPictures();
    const Picture* picture = kept.find(key);
    if (picture == nullptr) {
        if (!kept.shouldMake(key) || qint64{pixels.width()} * pixels.height() * 4 / 1024 >
                                         KeptPictures::kMaxPictureKilobytes) {
            drawGlyphs(painter, rect, alignment);
            return;
        }
        picturesMade.fetch_add(1, std::memory_order_relaxed);
        Picture made = kept.newPicture(pixels.size(), pixels.topLeft());
        if (made.image.isNull()) {
            drawGlyphs(painter, rect, alignment);
            return;
        }
        made.image.fill(under);  // a buffer of an earlier picture holds that picture's pixels
        QPainter p(&made.image);
        p.setRenderHints(painter.renderHints());
        p.setPen(pen);
        p.translate(phase - QPointF(pixels.topLeft()));
        p.scale(scale, scale);
        drawGlyphs(p, QRectF(0, 0, rect.width(), rect.height()), alignment);
        p.end();
        picture = kept.keep(key, std::move(made));
        if (picture == nullptr) {
            drawGlyphs(painter, rect, alignment);
            return;
        }
    }
    frameDemand().drewPicture((picture->bytes + 1023) / 1024);
    // A plain copy on whole device pixels.
    const QRectF copied(QPointF(whole + picture->offset), QSizeF(picture->image.size()));
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(device.inverted().mapRect(copied), picture->image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void TextLayout::drawGlyphs(QPainter& painter, const QRectF& rect, Qt::Alignment alignment) const {
    frameDemand().used(this);
    for (const Line& line : lines_) {
        const QPointF origin(rect.left() + lineX(line, alignment, rect.width()), rect.top());
        const QTextLine textLine = line.layout->lineAt(line.index);
        if (line.clipped || line.width > rect.width() + 0.5) {
            painter.save();
            painter.setClipRect(QRectF(rect.left(), rect.top() + line.y, rect.width(), line.height),
                                Qt::IntersectClip);
            textLine.draw(&painter, origin);
            painter.restore();
        } else {
            textLine.draw(&painter, origin);
        }
    }
}

quint64 textLayoutsAsked() {
    return layoutsAsked.load(std::memory_order_relaxed);
}

std::shared_ptr<const TextLayout> layoutText(const QString& text, const QFont& font, double width,
                                             int maxLines, LineBreakMode mode) {
    layoutsAsked.fetch_add(1, std::memory_order_relaxed);
    const Key key{text, font.key(), width > 0 ? width : 0, std::max(0, maxLines), mode};
    if (auto hit = cache().get(key)) {
        frameDemand().used(hit.get());
        return hit;
    }
    layoutsMade.fetch_add(1, std::memory_order_relaxed);
    auto made = std::make_shared<const TextLayout>(text, font, key.width, key.lines, mode);
    frameDemand().used(made.get());
    cache().put(key, made);
    return made;
}

quint64 textLayoutsMade() {
    return layoutsMade.load(std::memory_order_relaxed);
}

quint64 textPicturesMade() {
    return picturesMade.load(std::memory_order_relaxed);
}

quint64 textPictureBuffersAllocated() {
    return buffersAllocated.load(std::memory_order_relaxed);
}

void textFrameDrawn() {
    FrameDemand& demand = frameDemand();
    demand.frameEnded();
    keptPictures().setBudget(demand.pictureBudgetKilobytes() * 1024);
}

TextCacheSizes textCacheSizes() {
    const FrameDemand& demand = frameDemand();
    return {demand.layoutCapacity(), demand.pictureBudgetKilobytes() * 1024};
}

KeptTextUsage keptTextUsage() {
    return keptPictures().usage();
}

void dropKeptText() {
    keptPictures().clear();
}

QSizeF measureText(const QString& text, const QFont& font, double width, int lines,
                   LineBreakMode mode) {
    return layoutText(text, font, width, lines, mode)->size();
}

}  // namespace ui
