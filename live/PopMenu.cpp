/*
 * Builds a sheet of round item buttons over a fading backdrop and animates it in and out of a
 * container view. The constructor creates the views once, and itemFrame() gives each tile its
 * resting place for showing and closing alike. Two flags drive the cycle: showing_ holds from the
 * start of showMenuAtView() until the menu is removed, and closing_ marks the closing animation
 * within that time. A tap on an item goes through select(), which closes the menu first and hands
 * the choice to the handler from the completion.
 */
#include "live/PopMenu.h"

#include "common/Guard.h"
#include "live/LiveStyle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace live {

namespace {

constexpr int kColumns = 3;
constexpr double kTitleGap = 8;
constexpr double kTitleHeight = 20;
// 64 for the disc, 8 for the gap and 20 for the title make a tile 92 high.
constexpr double kTileHeight = PopMenu::kDiscSide + kTitleGap + kTitleHeight;
constexpr double kRowGap = 24;
constexpr double kCloseSide = 45;
constexpr double kCloseBottom = 30;
constexpr double kStagger = 0.04;
constexpr double kFadeSeconds = 0.25;

}  // namespace

// The items must be in items_ before the loop below runs, because itemFrame() works out the rows
// from items_.size().
PopMenu::PopMenu(const QRectF& frame, std::vector<PopMenuItem> items)
    : ui::View(frame), items_(std::move(items)) {
    setAccessibilityIdentifier(QStringLiteral("live.menu"));
    // The backdrop and the buttons are this view's own subviews, reached by a tap only through
    // it: their actions end with it (and no guard can be made while it is being built).
    backdrop_ = ui::make<ui::View>(bounds());
    backdrop_->setBackgroundColor(kPopMenuBackground);
    backdrop_->setUserInteractionEnabled(true);
    backdrop_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer&) { dismissMenu(); }));
    addSubview(backdrop_);

    for (size_t i = 0; i < items_.size(); ++i) {
        const PopMenuItem& item = items_[i];
        const QRectF tileFrame = itemFrame(static_cast<int>(i));
        auto tile = ui::make<ui::View>(tileFrame);
        const double discX = (tileFrame.width() - kDiscSide) / 2;
        auto disc = ui::make<ui::View>(QRectF(discX, 0, kDiscSide, kDiscSide));
        disc->setBackgroundColor(item.glowColor);
        disc->layer().cornerRadius = kDiscSide / 2;
        disc->layer().shadowColor = item.glowColor;
        disc->layer().shadowOpacity = 1;
        disc->layer().shadowOffset = QPointF(0, 0);
        disc->layer().shadowRadius = 8;
        auto icon = ui::make<ui::ImageView>(QRectF(0, 0, kDiscSide, kDiscSide));
        icon->setContentMode(ui::ContentMode::Center);
        icon->setImageNamed(item.iconName);
        disc->addSubview(icon);
        tile->addSubview(disc);
        auto title =
            ui::make<ui::Label>(QRectF(0, kDiscSide + kTitleGap, tileFrame.width(), kTitleHeight));
        title->setText(item.title);
        title->setFont(common::bodyFont());
        title->setTextColor(common::kDarkText);
        title->setTextAlignment(Qt::AlignCenter);
        tile->addSubview(title);
        // The button covers the whole tile and is added last, so it lies over the disc and the
        // title and a tap on either one counts.
        auto button = ui::make<ui::Button>(QRectF(QPointF(0, 0), tileFrame.size()));
        button->setAccessibilityIdentifier(QStringLiteral("live.menu.%1").arg(i));
        button->addTarget([this, index = static_cast<int>(i)](ui::Control&) { select(index); },
                          ui::Control::TouchUpInside);
        tile->addSubview(button);
        addSubview(tile);
        tiles_.push_back(tile);
        buttons_.push_back(button);
    }

    const double W = bounds().width();
    const double H = bounds().height();
    closeButton_ = ui::make<ui::Button>(
        QRectF((W - kCloseSide) / 2, H - kCloseBottom - kCloseSide, kCloseSide, kCloseSide));
    closeButton_->setImage(QStringLiteral("zov_bt_close_a"));
    closeButton_->setAccessibilityIdentifier(QStringLiteral("live.menu.close"));
    closeButton_->addTarget([this](ui::Control&) { dismissMenu(); }, ui::Control::TouchUpInside);
    addSubview(closeButton_);
}

// Rows are counted from the top but placed from the bottom up, ending above the close button. With
// 5 items in a 375 by 667 menu there are (5 + 2) / 3 = 2 rows. Item 4 falls in row 1, which holds
// 2 items, so x = (375 - 250) / 2 + 125 = 187.5 and y = 568 - 92 = 476. Row 0 lies at 568 - 184 -
// 24 = 360.
QRectF PopMenu::itemFrame(int index) const {
    const double W = bounds().width();
    const double H = bounds().height();
    const int count = static_cast<int>(items_.size());
    const int rows = (count + kColumns - 1) / kColumns;
    const int row = index / kColumns;
    // The last row is centred when it is not full.
    const int inRow = row == rows - 1 ? count - row * kColumns : kColumns;
    const int column = index % kColumns;
    const double width = W / kColumns;
    const double x = (W - inRow * width) / 2 + column * width;
    const double bottom = H - kCloseBottom - kCloseSide - kRowGap;
    const double y = bottom - (rows - row) * kTileHeight - (rows - 1 - row) * kRowGap;
    return {x, y, width, kTileHeight};
}

void PopMenu::showMenuAtView(ui::View& container) {
    // showing_ stays true while the menu is closing, so a call made during the closing animation
    // does nothing either.
    if (showing_) return;
    showing_ = true;
    closing_ = false;
    container.addSubview(shared_from_this());
    const double H = bounds().height();
    // The starting state is set without animation: each tile is moved down until its top is at the
    // menu's lower edge, where the rise begins.
    ui::Animation::performWithoutAnimation([&] {
        backdrop_->setAlpha(0);
        closeButton_->setAlpha(0);
        for (size_t i = 0; i < tiles_.size(); ++i) {
            const QRectF rest = itemFrame(static_cast<int>(i));
            tiles_[i]->setFrame(rest.translated(0, H - rest.y()));
        }
    });
    ui::Animation::animate(kFadeSeconds, [this] {
        backdrop_->setAlpha(1);
        closeButton_->setAlpha(1);
    });
    for (size_t i = 0; i < tiles_.size(); ++i) {
        const auto tile = tiles_[i];
        const QRectF rest = itemFrame(static_cast<int>(i));
        // Each tile starts 0.04 seconds after the one before it, so item 4 sets off after 0.16
        // seconds.
        ui::Animation::animateSpring(kRiseSeconds, kStagger * static_cast<double>(i), 0.7, 0,
                                     ui::Animation::CurveEaseOut,
                                     [tile, rest] { tile->setFrame(rest); });
    }
}

void PopMenu::dismissMenu(std::function<void()> completion) {
    // A call on a hidden or already closing menu returns here, and its completion is not run.
    if (!showing_ || closing_) return;
    closing_ = true;
    const double H = bounds().height();
    for (size_t i = 0; i < tiles_.size(); ++i) {
        const auto tile = tiles_[i];
        const QRectF rest = itemFrame(static_cast<int>(i));
        // The tiles drop together in the same time as the fade below, whose completion then
        // removes the menu.
        ui::Animation::animate(
            kFadeSeconds, [tile, rest, H] { tile->setFrame(rest.translated(0, H - rest.y())); });
    }
    ui::Animation::animate(
        kFadeSeconds,
        [this] {
            backdrop_->setAlpha(0);
            closeButton_->setAlpha(0);
        },
        common::guard(this, [completion = std::move(completion)](PopMenu& menu, bool) {
            if (!menu.closing_) return;
            // The menu is removed and both flags are cleared before the completion runs, so the
            // completion may show the menu again at once.
            menu.removeFromSuperview();
            menu.showing_ = false;
            menu.closing_ = false;
            if (completion) completion();
        }));
}

void PopMenu::select(int index) {
    // Once closing has begun further taps are ignored, so one showing yields at most one
    // selection.
    if (closing_ || index < 0 || index >= static_cast<int>(items_.size())) return;
    dismissMenu(common::guard(this, [index](PopMenu& menu) {
        if (menu.didSelectedItemCompletion)
            menu.didSelectedItemCompletion(index, menu.items_[static_cast<size_t>(index)]);
    }));
}

}  // namespace live
