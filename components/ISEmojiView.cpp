/*
 * Builds an emoji keyboard: a paged scroll view of emoji and delete buttons, page dots and a send
 * button. The constructor lays out all cells once; after that, taps go through the private
 * handlers to a weakly held delegate, and this view edits no text itself. The dots and the scroll
 * view keep each other in step: touching the dots scrolls, and scrolling sets the dots.
 */
#include "components/ISEmojiView.h"

#include "common/Guard.h"
#include "components/ComponentStyle.h"
#include "components/Emoji.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"

#include <QFont>

#include <cmath>

namespace components {

namespace {

// The size is in pixels, not points. Where the family is not installed, Qt picks a substitute
// font.
QFont emojiFont() {
    QFont font(QStringLiteral("Apple color emoji"));
    font.setPixelSize(22);
    return font;
}

}  // namespace

// The scroll view holds its delegate weakly; this forwarder lives as long as the keyboard.
class ISEmojiView::ScrollDelegate : public ui::ScrollViewDelegate {
  public:
    explicit ScrollDelegate(ISEmojiView* owner) : owner_(owner) {}
    void scrollViewDidScroll(ui::ScrollView& scrollView) override {
        owner_->scrollViewDidScroll(scrollView);
    }

  private:
    // Not owned; the keyboard creates this object with itself as the owner and keeps it.
    ISEmojiView* owner_;
};

// Expects a frame as wide as the screen: the cells step from page to page by the frame's width,
// while the columns and the scroll view's paging width come from the screen's.
ISEmojiView::ISEmojiView(const QRectF& frame) : ui::View(frame), emojis_(Emoji::allEmoji()) {
    const double W = ui::Screen::main().width();
    const double F = frame.width();
    setBackgroundColor(common::kLightFill);

    // The casts drop cells that would not fit whole. Rows and columns must both come out at least
    // 1, since `perPage` is a divisor below.
    const int rows = static_cast<int>(kButtonAreaHeight / kCellHeight);
    const int columns = static_cast<int>(W / kCellWidth);
    const int perPage = rows * columns;
    // The division is done in float so that a part-filled page still counts: 50 emoji at 21 a page
    // give 2.38, so 3 pages.
    const int pages = static_cast<int>(std::ceil(kShownCount / static_cast<float>(perPage)));

    scrollDelegate_ = std::make_shared<ScrollDelegate>(this);
    scrollView_ = ui::make<ui::ScrollView>(QRectF(10, 10, W, kButtonAreaHeight));
    scrollView_->pagingEnabled = true;
    scrollView_->showsHorizontalScrollIndicator = false;
    scrollView_->showsVerticalScrollIndicator = false;
    scrollView_->setDelegate(scrollDelegate_);
    scrollView_->setContentSize(QSizeF(pages * W, kButtonAreaHeight));
    addSubview(scrollView_);

    int next = 0;  // the next emoji to place; advances on emoji cells only
    for (int i = 0; i < pages + kShownCount - 1; ++i) {
        // Cells run row by row, then page by page. With 3 rows of 7, cell 20 is row 2, column 6,
        // the delete key; cell 21 opens page 1 and shows emoji 20, because the delete key used a
        // cell but no emoji.
        const int page = i / perPage;
        const int row = (i % perPage) / columns;
        const int column = i % columns;
        const double x = page * F + column * kCellWidth;
        const double y = row * kCellHeight;
        if (row == rows - 1 && column == columns - 1) {
            auto button = ui::make<ui::Button>(QRectF(x + 5, y + 5, 30, 30));
            button->setImage(QStringLiteral("expression_translation.png"));
            button->addTarget(
                [this](ui::Control& c) { deleteButtonPressed(static_cast<ui::Button&>(c)); },
                ui::Control::TouchUpInside);
            scrollView_->addSubview(button);
        } else {
            auto button = ui::make<ui::Button>(QRectF(x, y, kCellWidth, kCellHeight));
            button->titleLabel()->setFont(emojiFont());
            // `value()` gives an empty title instead of failing if the list runs out.
            button->setTitle(emojis_.value(next++));
            button->addTarget(
                [this](ui::Control& c) { emojiButtonPressed(static_cast<ui::Button&>(c)); },
                ui::Control::TouchUpInside);
            scrollView_->addSubview(button);
        }
    }

    pageControl_ = ui::make<ui::PageControl>();
    pageControl_->setHidesForSinglePage(true);
    pageControl_->setCurrentPage(0);
    pageControl_->setNumberOfPages(pages);
    pageControl_->setCurrentPageIndicatorTintColor(common::kAccentOrange);
    pageControl_->setPageIndicatorTintColor(common::kMutedText);
    const QSizeF dots = ui::PageControl::sizeForNumberOfPages(pages);
    pageControl_->setFrame(
        QRectF(frame.center().x() - dots.width() / 2, 170, dots.width(), dots.height()));
    pageControl_->addTarget(
        [this](ui::Control& c) { pageControlTouched(static_cast<ui::PageControl&>(c)); },
        ui::Control::ValueChanged);
    addSubview(pageControl_);

    sendButton_ = ui::make<ui::Button>(QRectF(W - 70, 176, 51, 25));
    sendButton_->setImage(QStringLiteral("the_send_button_a.png"));
    sendButton_->setTitleColor(Qt::red);
    sendButton_->addTarget(
        [this](ui::Control& c) { sendButtonPressed(static_cast<ui::Button&>(c)); },
        ui::Control::TouchUpInside);
    addSubview(sendButton_);
}

ISEmojiView::~ISEmojiView() = default;

void ISEmojiView::pulse(ui::Button& button, double scale) {
    ui::Animation::animate(
        0.1, 0, ui::Animation::Autoreverse,
        [&] { button.setTransform(QTransform::fromScale(scale, scale)); },
        common::guard(&button,
                      [](ui::Button& pulsed, bool) { pulsed.setTransform(QTransform()); }));
}

void ISEmojiView::emojiButtonPressed(ui::Button& button) {
    pulse(button, 1.3);
    // The button's title is the emoji itself, so no index has to be looked up. Without a delegate
    // the button only pulses.
    if (const auto delegate = delegate_.lock())
        delegate->didSelectEmoji(*this, button.currentTitle());
}

void ISEmojiView::deleteButtonPressed(ui::Button& button) {
    pulse(button, 0.9);
    if (const auto delegate = delegate_.lock()) delegate->didPressDeleteButton(*this, button);
}

void ISEmojiView::sendButtonPressed(ui::Button& button) {
    if (const auto delegate = delegate_.lock()) delegate->didSendButton(*this, button);
}

void ISEmojiView::pageControlTouched(ui::PageControl& pageControl) {
    const QRectF bounds = scrollView_->bounds();
    // Limited to the furthest offset the scroll view allows, so the last page cannot scroll past
    // the content.
    const double x = std::min(bounds.width() * pageControl.currentPage(),
                              scrollView_->maximumContentOffset().x());
    scrollView_->setContentOffset(QPointF(x, bounds.y()), /*animated=*/true);
}

void ISEmojiView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const double width = scrollView.frame().width();
    // Rounds to the nearest page, changing at the halfway point: at width 320, offset 150 gives
    // page 0 and offset 160 gives page 1.
    const int page =
        static_cast<int>(std::floor((scrollView.contentOffset().x() - width / 2) / width)) + 1;
    // Scrolling reports many offsets within one page; the dots are only touched when the page
    // changes.
    if (page != pageControl_->currentPage()) pageControl_->setCurrentPage(page);
}

}  // namespace components
