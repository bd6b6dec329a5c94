/*
 * Ties a picture header to a table's scroll offset. addPullToRefresh places the header behind the
 * table and sets the inset, the constructor subscribes to scroll events, and contentOffsetChanged
 * turns each event into a frame, an overlay opacity and a notification. A pull let go beyond the
 * threshold sets state_ to Refreshing and runs the handler; no further refresh starts until
 * stopAnimation is called.
 */
#include "common/INBPullToRefreshView.h"

#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/Style.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <algorithm>

namespace common {

namespace {

constexpr double kTopBarHeight = 64;

void post(const QString& name, double value) {
    foundation::NotificationCenter::defaultCenter().post(name, value);
}

}  // namespace

INBPullToRefreshView::INBPullToRefreshView(const QRectF& frame,
                                           std::weak_ptr<ui::ScrollView> tableView)
    : ui::ImageView(frame), maxImageHeight(frame.height()), table_(std::move(tableView)) {
    setContentMode(ui::ContentMode::ScaleAspectFill);
    setClipsToBounds(true);
    setUserInteractionEnabled(false);
    blur_ = ui::make<ui::View>(bounds());
    blur_->setBackgroundColor(kDarkOverlay);
    blur_->setAlpha(0);
    addSubview(blur_);
    if (const auto table = table_.lock()) {
        observer_ = table->observe([this](ui::ScrollView::Event) { contentOffsetChanged(); });
    }
}

INBPullToRefreshView::~INBPullToRefreshView() = default;

void INBPullToRefreshView::contentOffsetChanged() {
    const auto table = table_.lock();
    if (!table) return;
    const double y = table->contentOffset().y();
    // Distance from rest: with a height of 200, y = -250 gives c = -50 (pulled down) and y = -132
    // gives c = 68 (scrolled up).
    const double c = y + maxImageHeight;
    const double rest = maxImageHeight - kTopBarHeight;
    QRectF f = frame();
    if (y <= -maxImageHeight) {
        f.setTop(0);
        // setTop moves the top edge alone and so alters the height, which is why the height is set
        // after it; at c = -50 a picture 200 high becomes 250 high.
        f.setHeight(maxImageHeight - c);
        setFrame(f);
        progress_ = -c / refreshThreshold;
        blur_->setAlpha(0);
        post(common::notifications::kSegmentScrollDown, -c);
    } else {
        progress_ = 0;
        const double d = -c;
        // -d is c again. With a height of 200, rest is 136: c = 68 shifts the picture up by 68 at
        // half darkness, and from 136 on it stays put with 64 showing.
        if (-d < rest) {
            blur_->setAlpha(-d / rest);
            f = QRectF(f.x(), d, f.width(), maxImageHeight);
            setFrame(f);
            const double width = ui::Screen::main().width();
            // On a screen 320 wide this reads d + 180 - 64 > 63, so the Up name is posted while c
            // is below 53.
            post(d + width * 9 / 16 - 64 > 63 ? common::notifications::kSegmentScrollUp
                                              : common::notifications::kSegmentScrollStop,
                 d);
        } else {
            setFrame(QRectF(f.x(), -rest, f.width(), maxImageHeight));
            blur_->setAlpha(1);
            post(common::notifications::kSegmentScrollStop, d);
        }
    }
    blur_->setFrame(bounds());
    if (state_ == Idle && !table->isDragging() && table->zoomScale() == 1.0 &&
        y < -(maxImageHeight + refreshThreshold)) {
        // Set before the animation, so that a scroll event arriving during it cannot start a
        // second refresh.
        state_ = Refreshing;
        ui::Animation::animate(
            0.1,
            [&] {
                ui::EdgeInsets inset = table->contentInset();
                inset.top = maxImageHeight + refreshThreshold;
                table->setContentInset(inset);
            },
            guard(this, [](INBPullToRefreshView& header, bool) {
                if (header.pullToRefreshHandler) header.pullToRefreshHandler(header);
            }));
    }
}

void INBPullToRefreshView::stopAnimation() {
    const auto table = table_.lock();
    if (table) {
        ui::Animation::animate(0.2, [&] {
            ui::EdgeInsets inset = table->contentInset();
            inset.top = maxImageHeight;
            table->setContentInset(inset);
        });
    }
    state_ = Idle;
}

std::shared_ptr<INBPullToRefreshView> addPullToRefresh(
    ui::ViewController& page, double height, const QImage& image,
    const std::shared_ptr<ui::ScrollView>& tableView, INBPullToRefreshView::Handler handler) {
    const auto view = page.view();
    auto header =
        ui::make<INBPullToRefreshView>(QRectF(0, 0, view->bounds().width(), height), tableView);
    header->setImage(image.isNull() ? QImage() : image);
    if (image.isNull()) header->setImageNamed(QStringLiteral("zov_pic_slide"));
    header->pullToRefreshHandler = std::move(handler);
    ui::EdgeInsets inset = tableView->contentInset();
    // Comes to exactly height, which the header also took as maxImageHeight, so the table rests at
    // c = 0.
    inset.top = height - kTopBarHeight + 64;
    tableView->setContentInset(inset);
    tableView->setBackgroundColor(QColor());
    view->insertSubviewBelow(header, tableView.get());
    return header;
}

}  // namespace common
