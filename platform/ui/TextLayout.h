#pragma once
// Plain text laid out in lines with QTextLayout, as labels, buttons and text fields show it:
// wrapped at word or character boundaries, limited to a number of lines, the last shown line
// clipped or truncated with "…". Layouts are immutable and shared from a cache keyed by
// everything that shapes them, so drawing the same text again costs no shaping. Text drawn on
// one plain colour is kept as a picture of its pixels (per text colour, colour under it, place
// within the device pixel and scale), so drawing it again costs one copy instead of every glyph.

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

namespace ui {

/// How text that does not fit breaks and ends.
enum class LineBreakMode {
    WordWrap,        ///< wrap at word boundaries (long words anywhere); extra lines are cut
    CharWrap,        ///< wrap at any character; extra lines are cut
    Clip,            ///< wrap at words; the last line runs on and is clipped at the width
    TruncateHead,    ///< wrap at words; the last line ends as "…tail"
    TruncateTail,    ///< wrap at words; the last line ends as "head…"
    TruncateMiddle,  ///< wrap at words; the last line ends as "he…il"
};

class TextLayout {
  public:
    /// Lays out `text` at `width` points (0 or less: unlimited), in at most `maxLines` lines
    /// (0: unlimited). Line feeds start new lines.
    TextLayout(const QString& text, const QFont& font, double width, int maxLines,
               LineBreakMode mode);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    /// The width of the widest line and the height of all lines, unrounded.
    [[nodiscard]] QSizeF size() const { return size_; }
    [[nodiscard]] int lineCount() const { return static_cast<int>(lines_.size()); }
    /// Whether text was left out or shortened to fit the lines.
    [[nodiscard]] bool isTruncated() const { return truncated_; }
    /// The height of one line of the font.
    [[nodiscard]] double lineHeight() const { return lineHeight_; }
    /// The last line's ink box relative to the top left of the text (empty text: a zero-width
    /// line at the top); where a caret after the text stands.
    [[nodiscard]] QRectF lastLineRect(Qt::Alignment alignment, double width) const;

    /// Draws the lines from the top of `rect`, each placed across its width by the alignment,
    /// with the painter's pen. Where the painter draws into an image by a scale and a
    /// translation, at full opacity, and the text lies on one opaque colour, the pixels come from
    /// a kept picture of the text on that colour: the same pixels as drawing the glyphs. The
    /// picture is made the first time; text seen at another fraction of a pixel since (moving
    /// by fractions) only the second time it is drawn at the same one.
    void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment) const;
    /// Draws the glyphs every time, as `draw` does without a kept picture.
    void drawGlyphs(QPainter& painter, const QRectF& rect, Qt::Alignment alignment) const;

  private:
    struct Line {
        const QTextLayout* layout;  // the shared layout, or an own one for a shortened line
        int index;                  // the line's number in `layout`
        double y;                   // top, relative to the first line
        double width;               // natural width
        double height;
        bool clipped;  // runs past the layout width
    };
    [[nodiscard]] double lineX(const Line& line, Qt::Alignment alignment, double width) const;
    /// What the glyphs cover, relative to the top left of the text drawn at `width`.
    [[nodiscard]] QRectF inkRect(Qt::Alignment alignment, double width) const;

    std::unique_ptr<QTextLayout> main_;
    std::vector<std::unique_ptr<QTextLayout>> extra_;
    std::vector<Line> lines_;
    QSizeF size_{0, 0};
    double width_ = 0;
    double lineHeight_ = 0;
    bool truncated_ = false;
    quint64 serial_;                       // names this layout among kept pictures
    mutable std::vector<QRectF> lineInk_;  // per line, relative to its origin; made on first need
};

/// What the kept pictures of drawn text hold (all of them share one budget with the spare
/// buffers that pictures gone left for the next ones; the least recently drawn go first).
struct KeptTextUsage {
    int pictures = 0;
    qint64 bytes = 0;       ///< of the pictures' buffers
    qint64 spareBytes = 0;  ///< of buffers kept for the next pictures
};
[[nodiscard]] KeptTextUsage keptTextUsage();
/// Drops every kept picture of text.
void dropKeptText();

/// How many layouts `layoutText` was asked for since the start, made or found in the cache: the
/// text work done, for tests and benchmarks.
[[nodiscard]] quint64 textLayoutsAsked();

/// The layout of the arguments, shared from the cache (made on a miss).
[[nodiscard]] std::shared_ptr<const TextLayout> layoutText(const QString& text, const QFont& font,
                                                           double width, int maxLines,
                                                           LineBreakMode mode);

/// The width and height (unrounded) that `text` needs when laid out at `width` points in at
/// most `lines` lines (0: unlimited); what a label of that width and line count shows.
[[nodiscard]] QSizeF measureText(const QString& text, const QFont& font, double width, int lines,
                                 LineBreakMode mode);

}  // namespace ui
