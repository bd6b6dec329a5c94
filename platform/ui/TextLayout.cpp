#include "platform/ui/TextLayout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <list>
#include <unordered_map>

namespace ui {

namespace {

constexpr double kUnlimitedWidth = 1.0e6;
constexpr std::size_t kCacheCapacity = 512;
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
        if (order_.size() > kCacheCapacity) {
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

}  // namespace

TextLayout::TextLayout(const QString& text, const QFont& font, double width, int maxLines,
                       LineBreakMode mode) {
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

void TextLayout::draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment) const {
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

std::shared_ptr<const TextLayout> layoutText(const QString& text, const QFont& font, double width,
                                             int maxLines, LineBreakMode mode) {
    const Key key{text, font.key(), width > 0 ? width : 0, std::max(0, maxLines), mode};
    if (auto hit = cache().get(key)) return hit;
    auto made = std::make_shared<const TextLayout>(text, font, key.width, key.lines, mode);
    cache().put(key, made);
    return made;
}

QSizeF measureText(const QString& text, const QFont& font, double width, int lines,
                   LineBreakMode mode) {
    return layoutText(text, font, width, lines, mode)->size();
}

}  // namespace ui
