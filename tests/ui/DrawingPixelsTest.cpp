// Pixels of the shortcuts the drawing takes: text drawn from kept pictures of its glyphs, and
// square backgrounds filled as rectangles, each against the pixels of drawing it the long way.

#include "tests/support/UITest.h"

#include "platform/ui/Compositor.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextCaches.h"
#include "platform/ui/TextLayout.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace ui;

namespace {

class DrawingPixelsTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        dropKeptText();
        // The frame in progress ends (with what earlier tests drew), then a second of frames
        // that draw no text: the pictures get the least budget.
        for (int frame = 0; frame <= 60; ++frame) textFrameDrawn();
    }
};

// A label that draws its glyphs every time, placed as a label places them.
class GlyphLabel : public Label {
  public:
    using Label::Label;
    void draw(QPainter& painter, const QRectF& rect) override {
        const auto text = currentLayout();
        const double height = text->size().height();
        painter.save();
        painter.setPen(textColor());
        text->drawGlyphs(
            painter,
            QRectF(rect.left(), rect.top() + (rect.height() - height) / 2, rect.width(), height),
            textAlignment());
        painter.restore();
    }
};

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

int inkedPixels(const QImage& image, QRgb background) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != background ? 1 : 0;
    }
    return n;
}

struct TextCase {
    const char* name;
    QString text;
    double points;
    int lines;
    QRectF frame;
    QColor color;
    Qt::Alignment alignment;
};

// Text drawn from its kept picture has the pixels of its glyphs drawn one by one, at scale 2,
// for Latin and Chinese text, several lines ending in "…", translucent colour, centred and right
// aligned, in a parent scrolled by fractions of a point (so the text starts between device
// pixels). A text is kept the first time it is drawn, or the second time at a new fraction of a
// pixel; the frames after copy it.
TEST_F(DrawingPixelsTest, KeptTextHasThePixelsOfItsGlyphs) {
    const QString chinese = QStringLiteral(
        "本台记者从市气象部门获悉，受冷空气影响，明天起全市将出现明显降温和大风天气，请市民注意添衣"
        "保暖。");
    const TextCase cases[] = {
        {"latin", QStringLiteral("Quick brown fox, jumping Åland (gjpq)"), 15, 1,
         QRectF(10, 10, 300, 24), Qt::black, Qt::AlignLeft},
        {"chinese two lines truncated", chinese, 17, 2, QRectF(10.25, 8, 200, 50),
         QColor(30, 30, 30), Qt::AlignLeft},
        {"translucent colour centred", QStringLiteral("头条 News 12 条"), 13, 1,
         QRectF(20, 30.5, 160, 20), QColor(230, 60, 20, 120), Qt::AlignHCenter},
        {"clipped right aligned", chinese, 12, 1, QRectF(7.3, 40.7, 90, 18), QColor(0, 0, 200),
         Qt::AlignRight},
        {"no line limit", QStringLiteral("第一行\n第二行 second line\nthird"), 14, 0,
         QRectF(5, 5, 120, 80), Qt::darkGreen, Qt::AlignLeft},
    };
    const QPointF offsets[] = {{0, 0}, {0, 0.25}, {0, 37.5}, {0.5, 12.75}, {3.3, 101.1}};
    const QRgb background = qRgb(245, 244, 240);
    for (const TextCase& c : cases) {
        for (const QPointF offset : offsets) {
            const auto scene = [&](std::shared_ptr<Label> label) {
                auto box = make<View>(QRectF(0, 0, 320, 120));
                box->setBackgroundColor(QColor(background));
                auto content = make<View>(QRectF(0, 0, 320, 400));  // scrolled by its parent
                box->addSubview(content);
                box->setBounds(QRectF(offset, QSizeF(320, 120)));
                // Scrolled by the fraction, the whole points put back: the text stays in sight.
                label->setFrame(c.frame.translated(std::floor(offset.x()), std::floor(offset.y())));
                label->setFont(systemFont(c.points));
                label->setNumberOfLines(c.lines);
                label->setTextColor(c.color);
                label->setTextAlignment(c.alignment);
                label->setText(c.text);
                content->addSubview(label);
                return box;
            };
            const auto kept = scene(make<Label>());
            const auto direct = scene(make<GlyphLabel>());
            const QImage expected = Compositor::render(*direct, 2);
            const QImage first = Compositor::render(*kept, 2);
            const QImage second = Compositor::render(*kept, 2);
            const int pictures = keptTextUsage().pictures;
            const QImage later = Compositor::render(*kept, 2);
            SCOPED_TRACE(testing::Message()
                         << c.name << " offset " << offset.x() << "," << offset.y());
            EXPECT_GT(inkedPixels(expected, background), 100);
            EXPECT_GT(pictures, 0);
            EXPECT_EQ(keptTextUsage().pictures, pictures);  // copied, not made again
            EXPECT_EQ(largestDifference(first, expected), 0);
            EXPECT_EQ(largestDifference(second, expected), 0);
            EXPECT_EQ(largestDifference(later, expected), 0);
        }
    }
}

// Text on a picture (more than one colour under it) is drawn glyph by glyph: the blending of its
// edges depends on each pixel under it.
TEST_F(DrawingPixelsTest, TextOnAPictureIsDrawnGlyphByGlyph) {
    QImage stripes(64, 16, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 16; ++y) stripes.setPixelColor(x, y, QColor(x * 4, 255 - x * 4, 90));
    }
    const auto scene = [&](std::shared_ptr<Label> label) {
        auto box = make<View>(QRectF(0, 0, 200, 40));
        auto picture = make<ImageView>(QRectF(0, 0, 200, 40));
        picture->setImage(stripes);
        picture->setContentMode(ContentMode::ScaleToFill);
        box->addSubview(picture);
        label->setFrame(QRectF(10, 10, 180, 20));
        label->setText(QStringLiteral("图片上的标题 Title"));
        label->setTextColor(Qt::white);
        box->addSubview(label);
        return box;
    };
    const QImage expected = Compositor::render(*scene(make<GlyphLabel>()), 2);
    const auto kept = scene(make<Label>());
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(largestDifference(Compositor::render(*kept, 2), expected), 0);
    }
    EXPECT_EQ(keptTextUsage().pictures, 0);
}

// Text moving by a different fraction of a pixel every frame is drawn glyph by glyph instead of
// making a picture per frame; pictures stay within their budget however many texts are drawn.
TEST_F(DrawingPixelsTest, KeptTextSkipsTextMovingByFractionsAndStaysWithinItsBudget) {
    auto box = make<View>(QRectF(0, 0, 320, 120));
    box->setBackgroundColor(Qt::white);
    auto label = make<Label>(QRectF(10, 10, 300, 40));
    label->setText(QStringLiteral("移动的文字 moving text"));
    box->addSubview(label);
    (void)Compositor::render(*box, 2);
    ASSERT_EQ(keptTextUsage().pictures, 1);
    for (int i = 1; i <= 20; ++i) {
        label->setFrame(QRectF(10 + 0.013 * i, 10 + 0.07 * i, 300, 40));
        (void)Compositor::render(*box, 2);
    }
    EXPECT_LE(keptTextUsage().pictures, 2);

    // Large pictures of many texts: about 600 x 200 pixels each, 500 of them.
    label->setFrame(QRectF(10, 10, 300, 100));
    label->setNumberOfLines(3);
    label->setFont(systemFont(24));
    for (int i = 0; i < 500; ++i) {
        label->setText(
            QStringLiteral("第%1条：一段足够长的文字，写满三行的宽度，好让每张图都很大。").arg(i));
        (void)Compositor::render(*box, 2);
    }
    const KeptTextUsage usage = keptTextUsage();
    EXPECT_GT(usage.pictures, 4);
    EXPECT_LT(usage.pictures, 500);
    EXPECT_LE(usage.bytes + usage.spareBytes, textCacheSizes().pictureBytes);
}

// Once the budget is full, new pictures are made in the buffers of pictures that went (a long
// list flung one way): a second run through as many texts takes no new buffer from the system,
// each picture shows its own text and none of what its buffer held before, and pictures and spare
// buffers stay within the budget.
TEST_F(DrawingPixelsTest, PicturesInBuffersOfPicturesGoneShowTheirOwnText) {
    const qint64 budget = textCacheSizes().pictureBytes;
    const auto scene = [](std::shared_ptr<Label> label) {
        auto box = make<View>(QRectF(0, 0, 320, 120));
        box->setBackgroundColor(Qt::white);
        label->setFrame(QRectF(10, 10, 300, 100));
        label->setNumberOfLines(3);
        label->setFont(systemFont(24));
        box->addSubview(label);
        return box;
    };
    const auto text = [](int i) {
        // Three full lines, about 600 x 200 pixels: the least budget holds about 8 of them.
        return QStringLiteral("%1号：每一条都不同的文字，写满三行的宽度，好让每张图都很大。")
            .arg(i % 2 == 0 ? i : i * 7919);
    };
    auto label = make<Label>();
    const auto kept = scene(label);
    for (int i = 0; i < 80; ++i) {
        label->setText(text(i));
        (void)Compositor::render(*kept, 2);
    }
    const quint64 allocated = textPictureBuffersAllocated();
    const quint64 made = textPicturesMade();
    auto glyphLabel = make<GlyphLabel>();
    const auto direct = scene(glyphLabel);
    for (int i = 80; i < 160; ++i) {
        label->setText(text(i));
        const QImage shown = Compositor::render(*kept, 2);
        if (i % 8 != 0) continue;
        glyphLabel->setText(text(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(largestDifference(shown, Compositor::render(*direct, 2)), 0);
    }
    EXPECT_EQ(textPicturesMade(), made + 80);
    EXPECT_EQ(textPictureBuffersAllocated(), allocated) << "pictures took new memory";
    const KeptTextUsage usage = keptTextUsage();
    EXPECT_GT(usage.pictures, 4);
    EXPECT_LE(usage.bytes + usage.spareBytes, budget);
}

// Square backgrounds (filled as rectangles where they cover whole device pixels) have the pixels
// of the same shape filled as a path, at whole and fractional positions, opaque and translucent.
TEST_F(DrawingPixelsTest, SquareBackgroundsHaveThePixelsOfTheirShape) {
    const QRectF frames[] = {{4, 6, 50, 30}, {3.3, 7.7, 40.2, 20.45}, {0.25, 0.75, 60, 33.1}};
    const QColor colours[] = {QColor(200, 40, 40), QColor(20, 90, 200, 128)};
    for (const QRectF& frame : frames) {
        for (const QColor& colour : colours) {
            auto box = make<View>(QRectF(0, 0, 80, 50));
            box->setBackgroundColor(Qt::white);
            auto square = make<View>(frame);
            square->setBackgroundColor(colour);
            box->addSubview(square);
            const QImage shown = Compositor::render(*box, 2);

            QImage expected(shown.size(), QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            QPainter painter(&expected);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                                   QPainter::TextAntialiasing);
            painter.scale(2, 2);
            QPainterPath whole;
            whole.addRect(QRectF(0, 0, 80, 50));
            painter.fillPath(whole, Qt::white);
            QPainterPath shape;
            shape.addRect(frame);
            painter.fillPath(shape, colour);
            painter.end();
            SCOPED_TRACE(testing::Message()
                         << frame.x() << "," << frame.y() << " alpha " << colour.alpha());
            EXPECT_EQ(largestDifference(shown, expected), 0);
        }
    }
}

}  // namespace
