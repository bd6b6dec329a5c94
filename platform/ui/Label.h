#pragma once
// A label: plain text in a font and colour, aligned left, centred or right, in a number of
// lines, centred vertically in its bounds. Its layout comes from the shared text layout cache,
// and the label keeps the last one, so redrawing an unchanged label costs no shaping. Takes no
// touches unless interaction is turned on. Owned by its superview.

#include "platform/ui/TextLayout.h"
#include "platform/ui/View.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <algorithm>
#include <memory>

namespace ui {

class Label : public View {
  public:
    Label();
    explicit Label(const QRectF& frame);

    [[nodiscard]] const QString& text() const { return text_; }
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        setNeedsDisplay();
    }
    [[nodiscard]] const QFont& font() const { return font_; }
    void setFont(const QFont& font) {
        font_ = font;
        setNeedsDisplay();
    }
    [[nodiscard]] const QColor& textColor() const { return textColor_; }
    void setTextColor(const QColor& color) {
        textColor_ = color;
        setNeedsDisplay();
    }
    /// Qt::AlignLeft (the default), Qt::AlignHCenter or Qt::AlignRight.
    [[nodiscard]] Qt::Alignment textAlignment() const { return alignment_; }
    void setTextAlignment(Qt::Alignment alignment) {
        alignment_ = alignment;
        setNeedsDisplay();
    }
    /// At most this many lines; 0 is as many as the text needs. 1 by default.
    [[nodiscard]] int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines) {
        numberOfLines_ = std::max(0, lines);
        setNeedsDisplay();
    }
    [[nodiscard]] LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode) {
        lineBreakMode_ = mode;
        setNeedsDisplay();
    }

    /// The layout drawn in the current bounds: at most the line limit, and no more lines than
    /// fit the bounds' height, the last of them ended by the break mode.
    [[nodiscard]] std::shared_ptr<const TextLayout> currentLayout() const;

    /// The text's size at the given width (single-line labels: unlimited), rounded up.
    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;
    void draw(QPainter& painter, const QRectF& rect) override;
    /// Setters mark the label for display.
    [[nodiscard]] bool marksDisplayChanges() const override { return true; }
    /// Its bounds, and the lines' height where they are taller (the text stays centred).
    [[nodiscard]] QRectF ownDrawingExtent() const override;
    UI_CLASS_NAME(Label)
    [[nodiscard]] QString displayedText() const override { return text_; }

  private:
    [[nodiscard]] std::shared_ptr<const TextLayout> layout(double width, int lines) const;

    QString text_;
    QFont font_;
    QColor textColor_ = Qt::black;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;

    struct Cached {
        QString text;
        QFont font;
        double width = -1;
        int lines = -1;
        LineBreakMode mode = LineBreakMode::TruncateTail;
        std::shared_ptr<const TextLayout> layout;
    };
    mutable Cached cached_;  // for sizeThatFits
    struct Drawn {
        QString text;
        QFont font;
        QSizeF size;
        int lines = -1;
        LineBreakMode mode = LineBreakMode::TruncateTail;
        std::shared_ptr<const TextLayout> layout;
    };
    mutable Drawn drawn_;  // for the bounds
};

}  // namespace ui
