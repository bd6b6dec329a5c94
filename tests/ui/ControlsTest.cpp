#include "tests/support/UITest.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Switch.h"

#include <QFontDatabase>

using namespace ui;
using testing_support::EventGenerator;

namespace {

class ControlsTest : public testing_support::UITest {
  protected:
    /// Records the events a control sends as short names, in order.
    void record(Control& control) {
        const std::pair<Control::ControlEvent, const char*> names[] = {
            {Control::TouchDown, "down"},        {Control::TouchUpInside, "up-in"},
            {Control::TouchUpOutside, "up-out"}, {Control::TouchCancel, "cancel"},
            {Control::ValueChanged, "changed"},
        };
        for (const auto& [event, name] : names) {
            control.addTarget([this, n = QString(name)](Control&) { events_ << n; }, event);
        }
    }
    QStringList events_;
};

const QString kLongChinese = QStringLiteral(
    "本台记者从市气象部门获悉，受冷空气影响，明天起全市将出现明显降温和大风天气，请市民注意添衣保暖"
    "。");

TEST_F(ControlsTest, ButtonSendsTouchUpInsideOnlyWhenTheFingerLiftsNearIt) {
    auto button = make<Button>(QRectF(100, 100, 80, 40));
    window_->addSubview(button);
    record(*button);

    EventGenerator::tap(QPointF(140, 120));
    EXPECT_EQ(events_.join(' '), "down up-in");

    // Within 70 points of the bounds still counts as inside; farther out does not.
    events_.clear();
    EventGenerator::swipe(QPointF(140, 120), QPointF(140, 200));
    EXPECT_EQ(events_.join(' '), "down up-in");
    events_.clear();
    EventGenerator::swipe(QPointF(140, 120), QPointF(140, 400));
    EXPECT_EQ(events_.join(' '), "down up-out");
    EXPECT_FALSE(button->isHighlighted());

    // A disabled button takes no action.
    events_.clear();
    button->setEnabled(false);
    EventGenerator::tap(QPointF(140, 120));
    EXPECT_TRUE(events_.isEmpty());
}

TEST_F(ControlsTest, ButtonShowsEachStatesTitleOrFallsBackToNormal) {
    auto button = make<Button>(QRectF(0, 0, 100, 40));
    button->setTitle("normal");
    button->setTitle("pressed", Control::Highlighted);
    button->setTitle("chosen", Control::Selected);
    struct Case {
        bool highlighted, selected, enabled;
        const char* title;
    };
    const Case cases[] = {
        {false, false, true, "normal"},  {true, false, true, "pressed"},
        {false, true, true, "chosen"},   {true, true, true, "normal"},  // no own title for the pair
        {false, false, false, "normal"},
    };
    for (const Case& c : cases) {
        button->setHighlighted(c.highlighted);
        button->setSelected(c.selected);
        button->setEnabled(c.enabled);
        EXPECT_EQ(button->displayedText(), c.title) << c.highlighted << c.selected << c.enabled;
        EXPECT_EQ(button->titleLabel()->text(), c.title);
    }
    button->setTitle(QString(), Control::Highlighted);  // removing a state's title falls back again
    button->setSelected(false);
    button->setEnabled(true);
    button->setHighlighted(true);
    EXPECT_EQ(button->displayedText(), "normal");
}

TEST_F(ControlsTest, ButtonCentresImageLeftOfTitle) {
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::red);
    auto button = make<Button>(QRectF(0, 0, 200, 50));
    button->setImage(image);
    button->setTitle("OK");
    button->layoutIfNeeded();
    const QRectF imageFrame = button->imageView()->frame();
    const QRectF titleFrame = button->titleLabel()->frame();
    EXPECT_EQ(imageFrame.size(), QSizeF(20, 10));
    EXPECT_DOUBLE_EQ(imageFrame.right(), titleFrame.left());
    EXPECT_NEAR((imageFrame.left() + titleFrame.right()) / 2, 100, 0.01);
    EXPECT_NEAR(imageFrame.center().y(), 25, 0.01);
    button->setImageEdgeInsets({0, -10, 0, 10});  // moves the image 10 points left
    button->layoutIfNeeded();
    EXPECT_NEAR(button->imageView()->frame().left(), imageFrame.left() - 10, 0.01);
}

TEST_F(ControlsTest, MeasuredTextWrapsAtTheWidthAndStopsAtTheLineLimit) {
    const QFont font = systemFont(15);
    const QSizeF oneLine = measureText(kLongChinese, font, 0, 0, LineBreakMode::WordWrap);
    const QSizeF wide = measureText(kLongChinese, font, 300, 0, LineBreakMode::WordWrap);
    const QSizeF narrow = measureText(kLongChinese, font, 100, 0, LineBreakMode::WordWrap);
    const QSizeF twoLines = measureText(kLongChinese, font, 100, 2, LineBreakMode::TruncateTail);
    const double line = oneLine.height();
    EXPECT_GT(line, 15);
    EXPECT_LE(wide.width(), 300);
    EXPECT_LE(narrow.width(), 100);
    EXPECT_GT(wide.height(), line);
    EXPECT_GT(narrow.height(), wide.height());
    EXPECT_NEAR(twoLines.height(), 2 * line, 0.5);
    EXPECT_LE(twoLines.width(), 100);
    EXPECT_EQ(measureText(QString(), font, 100, 0, LineBreakMode::WordWrap), QSizeF(0, 0));
    // A line feed always starts a new line.
    EXPECT_NEAR(measureText("甲\n乙", font, 0, 0, LineBreakMode::WordWrap).height(), 2 * line, 0.5);
}

TEST_F(ControlsTest, LabelTruncatesTheLastLineThatFitsAndKeepsItsLayout) {
    auto label = make<Label>(QRectF(0, 0, 100, 200));
    label->setFont(systemFont(15));
    label->setText(kLongChinese);
    label->setNumberOfLines(2);
    const auto layout = label->currentLayout();
    EXPECT_EQ(layout->lineCount(), 2);
    EXPECT_TRUE(layout->isTruncated());
    EXPECT_EQ(label->currentLayout(), layout);  // drawing again reuses the layout

    // Lines that do not fit the height are left out even with no line limit.
    label->setNumberOfLines(0);
    label->setFrame(QRectF(0, 0, 100, layout->lineHeight() * 3));
    EXPECT_EQ(label->currentLayout()->lineCount(), 3);

    // A single-line label fits its whole text on one line.
    label->setNumberOfLines(1);
    label->sizeToFit();
    EXPECT_GT(label->frame().width(), 300);
    EXPECT_FALSE(label->currentLayout()->isTruncated());
    EXPECT_FALSE(label->isUserInteractionEnabled());
    EXPECT_FALSE(label->renderImage(1).isNull());
}

TEST_F(ControlsTest, EmojiInLabelsAreDrawnInColour) {
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji"))) {
        GTEST_SKIP() << "the colour emoji font is not installed";
    }
    // U+1F600 also has a black and white face in a common text font, which must not win.
    for (const char* emoji : {"\U0001F600", "\U0001F44D", "\U0001F339"}) {
        for (const double points : {12.0, 15.0, 17.0}) {
            auto label = make<Label>(QRectF(0, 0, 80, 30));
            label->setFont(systemFont(points));
            label->setTextColor(Qt::black);
            label->setText(QStringLiteral("好") + QString::fromUtf8(emoji));
            const QImage image = label->renderImage(2);
            int coloured = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (pixel.alpha() > 128 && pixel.hsvSaturation() > 100) ++coloured;
                }
            }
            EXPECT_GT(coloured, points * 2) << emoji << " at " << points << " points";
        }
    }
}

TEST_F(ControlsTest, SliderFollowsTheDraggedThumbWithinItsRange) {
    auto slider = make<Slider>(QRectF(20, 100, 228, 31));
    slider->setMinimumValue(0);
    slider->setMaximumValue(10);
    window_->addSubview(slider);
    record(*slider);
    // The thumb travels 200 points: from x = 34 to x = 234 in the window.
    EventGenerator::swipe(QPointF(34, 115), QPointF(134, 115));
    EXPECT_NEAR(slider->value(), 5, 1e-9);
    EXPECT_TRUE(events_.contains("changed"));
    EventGenerator::swipe(QPointF(134, 115), QPointF(370, 115));
    EXPECT_DOUBLE_EQ(slider->value(), 10);

    // Dragging the track away from the thumb moves nothing.
    events_.clear();
    EventGenerator::swipe(QPointF(40, 115), QPointF(100, 115));
    EXPECT_DOUBLE_EQ(slider->value(), 10);
    EXPECT_FALSE(events_.contains("changed"));

    // A slider that is not continuous reports once, when the finger lifts.
    slider->setContinuous(false);
    events_.clear();
    EventGenerator::swipe(QPointF(234, 115), QPointF(134, 115));
    EXPECT_EQ(events_.count("changed"), 1);
}

TEST_F(ControlsTest, SwitchTogglesOnTapWithAShortAnimation) {
    auto toggle = make<Switch>(QRectF(10, 100, 0, 0));
    EXPECT_EQ(toggle->frame().size(), QSizeF(51, 31));
    window_->addSubview(toggle);
    record(*toggle);
    EventGenerator::tap(*toggle);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(events_.count("changed"), 1);
    advance(0.1);
    const double midway = toggle->thumbPosition();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    advance(0.1);
    EXPECT_EQ(toggle->thumbPosition(), 1);
    EventGenerator::tap(*toggle);
    advance(0.2);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(toggle->thumbPosition(), 0);
    EXPECT_EQ(events_.count("changed"), 2);
}

TEST_F(ControlsTest, SegmentedControlSelectsTheTappedSegment) {
    auto segments = make<SegmentedControl>(QStringList{"新闻", "视频", "直播"});
    segments->setFrame(QRectF(0, 100, 300, 29));
    window_->addSubview(segments);
    record(*segments);
    EXPECT_EQ(segments->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    EventGenerator::tap(QPointF(250, 110));
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    EventGenerator::tap(QPointF(250, 110));  // the selected one again: no change
    EventGenerator::tap(QPointF(20, 110));
    EXPECT_EQ(segments->selectedSegmentIndex(), 0);
    EXPECT_EQ(events_.count("changed"), 2);
    // The segments' titles are in the tree, where taps by text find them.
    window_->layoutIfNeeded();
    EXPECT_EQ(segments->subviews().at(1)->displayedText(), "视频");
    EXPECT_NEAR(segments->subviews().at(1)->frame().center().x(), 150, 0.01);
}

// A segment with an image shows it before its title, the two centred together, and swaps it
// for the selected image while selected; the title's rect is where its text is.
TEST_F(ControlsTest, SegmentedControlShowsEachSegmentsImageBeforeItsTitle) {
    const auto picture = [](QColor colour) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);  // 20 x 20 points
        image.fill(colour);
        image.setDevicePixelRatio(2);
        return image;
    };
    auto segments = make<SegmentedControl>(QStringList{"直播", "评论"});
    segments->setFrame(QRectF(0, 100, 300, 40));
    segments->setImage(picture(Qt::gray), picture(Qt::red), 0);
    segments->setImage(picture(Qt::gray), QImage(), 1);
    segments->setSelectedSegmentIndex(0);
    window_->addSubview(segments);
    window_->layoutIfNeeded();
    std::vector<ImageView*> images;
    for (const auto& view : segments->subviews()) {
        if (auto* image = dynamic_cast<ImageView*>(view.get())) images.push_back(image);
    }
    ASSERT_EQ(images.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QRectF title = segments->titleRect(i);
        const QRectF image = images[static_cast<std::size_t>(i)]->frame();
        EXPECT_EQ(image.size(), QSizeF(20, 20));
        EXPECT_DOUBLE_EQ(image.center().y(), 20);
        EXPECT_LT(image.right(), title.left());
        EXPECT_NEAR((image.left() + title.right()) / 2, 75 + 150 * i, 0.01);
        EXPECT_LT(title.width(), 60);  // the text's width, not the segment's
    }
    EXPECT_EQ(images[0]->image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(images[1]->image().pixelColor(0, 0), QColor(Qt::gray));
    segments->setSelectedSegmentIndex(1);  // no selected image: the normal one stays
    EXPECT_EQ(images[0]->image().pixelColor(0, 0), QColor(Qt::gray));
    EXPECT_EQ(images[1]->image().pixelColor(0, 0), QColor(Qt::gray));
    segments->setItems(QStringList{"一", "二"});
    for (const auto& view : segments->subviews())
        EXPECT_EQ(dynamic_cast<ImageView*>(view.get()), nullptr);
}

// A control whose layer carries a rounded border (a pill) keeps to it: the titles take their
// own colours, the selected segment is a pill kept inside the border, and nothing of a square
// outline or a divider is drawn inside the round ends.
TEST_F(ControlsTest, SegmentedControlWithARoundedLayerBorderDrawsAPillIndicator) {
    const QColor accent(255, 150, 0);
    const QColor title(170, 148, 125);
    auto segments = make<SegmentedControl>(QStringList{"看电视", "听广播"});
    segments->setFrame(QRectF(50, 100, 200, 30));
    segments->setTintColor(accent);
    segments->setTitleColor(title);
    segments->setIndicatorInset(1);
    segments->layer().borderWidth = 0.5;
    segments->layer().borderColor = accent;
    segments->layer().cornerRadius = 15;
    segments->setSelectedSegmentIndex(0);
    window_->addSubview(segments);
    window_->layoutIfNeeded();
    EXPECT_EQ(static_cast<Label*>(segments->subviews().at(0).get())->textColor(),
              QColor(Qt::white));
    EXPECT_EQ(static_cast<Label*>(segments->subviews().at(1).get())->textColor(), title);

    const QImage image = window_->renderImage(2);
    const auto at = [&](double x, double y) {
        return image.pixelColor(qRound(x * 2), qRound(y * 2));
    };
    EXPECT_EQ(at(60, 115), accent);       // inside the selected pill
    EXPECT_NE(at(51.5, 101.5), accent);   // outside its rounded corner
    EXPECT_NE(at(200, 101.5), accent);    // the other segment: no fill
    EXPECT_NE(at(150, 115), accent);      // and no divider between them
    EXPECT_NE(at(248.5, 101.5), accent);  // nor a square corner at the far end
}

TEST_F(ControlsTest, ADatePickerTakesNoDateAfterItsMaximum) {
    auto picker = make<DatePicker>(QRectF(0, 400, 375, 216));
    window_->addSubview(picker);
    int changes = 0;
    picker->addTarget([&](Control&) { ++changes; }, Control::ValueChanged);
    const QDate today(2026, 12, 14);
    picker->setMaximumDate(today);
    struct Case {
        QDate from;
        int wheel;
        int steps;
        QDate expected;
    };
    for (const Case& c : std::vector<Case>{{QDate(2026, 12, 10), 2, 3, QDate(2026, 12, 13)},
                                           {QDate(2026, 12, 10), 2, 9, today},
                                           {QDate(2026, 11, 20), 1, 1, today},
                                           {QDate(2025, 12, 20), 0, 1, today},
                                           {QDate(1990, 5, 1), 0, -1, QDate(1989, 5, 1)},
                                           {today, 2, 1, today}}) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString());
        picker->setDate(c.from);
        changes = 0;
        picker->turn(c.wheel, c.steps);
        EXPECT_EQ(picker->date(), c.expected);
        EXPECT_EQ(changes, c.expected == c.from ? 0 : 1);
    }
    picker->setDate(QDate(2030, 1, 1));
    EXPECT_EQ(picker->date(), today);
}

TEST_F(ControlsTest, PageControlStepsTowardsTheTappedHalf) {
    auto pages = make<PageControl>(QRectF(0, 100, 200, 37));
    pages->setNumberOfPages(3);
    window_->addSubview(pages);
    record(*pages);
    EventGenerator::tap(QPointF(150, 110));
    EventGenerator::tap(QPointF(150, 110));
    EventGenerator::tap(QPointF(150, 110));  // already at the last page
    EXPECT_EQ(pages->currentPage(), 2);
    EventGenerator::tap(QPointF(50, 110));
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_EQ(events_.count("changed"), 3);
}

TEST_F(ControlsTest, ActivityIndicatorSpinsOnlyWhileAnimating) {
    auto spinner = make<ActivityIndicatorView>(ActivityIndicatorView::Style::Gray);
    EXPECT_EQ(spinner->frame().size(), QSizeF(20, 20));
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    advance(ActivityIndicatorView::kSpokeInterval * 3 + 0.001);
    EXPECT_DOUBLE_EQ(spinner->angle(), 90);
    spinner->stopAnimating();
    advance(1.0);
    EXPECT_DOUBLE_EQ(spinner->angle(), 90);
    EXPECT_TRUE(spinner->isHidden());
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
}

TEST_F(ControlsTest, ImageViewPlaysItsFramesTheGivenNumberOfTimes) {
    std::vector<QImage> frames;
    for (const auto color : {Qt::red, Qt::green, Qt::blue}) {
        QImage frame(4, 4, QImage::Format_ARGB32);
        frame.fill(color);
        frames.push_back(frame);
    }
    auto view = make<ImageView>(QRectF(0, 0, 4, 4));
    view->setAnimationImages(frames);
    view->setAnimationDuration(0.3);
    view->setAnimationRepeatCount(2);
    view->startAnimating();
    EXPECT_EQ(view->currentFrame(), 0);
    advance(0.1);
    EXPECT_EQ(view->currentFrame(), 1);
    EXPECT_EQ(view->displayedImage().pixelColor(0, 0), QColor(Qt::green));
    advance(0.45);
    EXPECT_TRUE(view->isAnimating());
    advance(0.1);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_TRUE(view->displayedImage().isNull());
}

// A picture drawn at the size it shows is copied pixel for pixel, even at a position between
// device pixels: no filtering greys a pattern of black and white columns. One of another size
// looks the same in the first frames (filtered) and in the later ones (from a copy scaled on a
// worker).
TEST_F(ControlsTest, ImageViewDrawsPicturesPixelForPixel) {
    QImage columns(20, 10, QImage::Format_RGB32);
    for (int x = 0; x < 20; ++x) {
        for (int y = 0; y < 10; ++y) columns.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
    }
    auto box = make<View>(QRectF(0, 0, 30, 20));
    auto view = make<ImageView>(QRectF(5.3, 5.2, 10, 5));
    view->setImage(columns);
    view->setContentMode(ContentMode::ScaleToFill);
    box->addSubview(view);
    const QImage shown = Compositor::render(*box, 2);
    QString row;  // device pixels 9 to 32 of a line through the picture, which starts at 10.6
    for (int x = 9; x <= 32; ++x) {
        const QColor c = shown.pixelColor(x, 15);
        row += c.alpha() == 0 ? '.' : c.red() == 0 ? 'b' : c.red() == 255 ? 'w' : '?';
    }
    EXPECT_EQ(row, "..bwbwbwbwbwbwbwbwbwbw..");

    QImage gradient(16, 8, QImage::Format_RGB32);
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 8; ++y) gradient.setPixelColor(x, y, QColor(x * 16, y * 32, 128));
    }
    view->setImage(gradient);  // drawn at twice its pixels
    const QImage first = Compositor::render(*box, 2);
    // A scaled copy is asked for only once the view has stayed at one size for a few frames. It
    // is made on a worker, never while drawing: the frames stay filtered until the copy comes
    // through the event loop.
    (void)Compositor::render(*box, 2);
    (void)Compositor::render(*box, 2);
    EXPECT_EQ(Compositor::render(*box, 2), first);
    ASSERT_TRUE(waitFor([&] { return Compositor::render(*box, 2) != first; }));
    const QImage later = Compositor::render(*box, 2);
    const QImage again = Compositor::render(*box, 2);
    EXPECT_EQ(later, again);
    int worst = 0;
    for (int x = 14; x < 28; ++x) {
        for (int y = 12; y < 18; ++y) {
            worst = std::max(
                {worst, std::abs(first.pixelColor(x, y).red() - later.pixelColor(x, y).red()),
                 std::abs(first.pixelColor(x, y).green() - later.pixelColor(x, y).green())});
        }
    }
    EXPECT_LE(worst, 24);
}

}  // namespace
