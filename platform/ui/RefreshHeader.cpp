/*
 * Turns the scroll view's offset into a pull measured against the header's height, and moves
 * between idle, pulling and refreshing by it. Starting, whether by release, by code or on
 * attaching, goes through `startRefreshing`, which widens the top inset, scrolls to it and runs
 * the block; `endRefreshing` undoes this. `insetAdded_` holds the header's share of the inset, so
 * the owner's resting inset can be worked out while refreshing.
 */
#include "platform/ui/RefreshHeader.h"

#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

#include <QDateTime>

#include <algorithm>

namespace ui {

namespace {

const QColor kLabelColor(90, 90, 90);

QString lastUpdatedText(const std::optional<double>& time) {
    const QString prefix = QStringLiteral("最后更新：");
    if (!time) return prefix + QStringLiteral("无记录");
    // The time is in seconds since the epoch; days are compared by local calendar date, so just
    // after midnight a minute-old update already shows its date.
    const QDate day = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*time * 1000)).date();
    const QDate today = QDateTime::fromMSecsSinceEpoch(
                            static_cast<qint64>(foundation::RunLoop::main().now() * 1000))
                            .date();
    if (day == today)
        return prefix + QStringLiteral("今天 ") +
               foundation::formatDate(*time, QStringLiteral("HH:mm"));
    if (day.year() == today.year())
        return prefix + foundation::formatDate(*time, QStringLiteral("MM-dd HH:mm"));
    return prefix + foundation::formatDate(*time, QStringLiteral("yyyy-MM-dd HH:mm"));
}

std::shared_ptr<Label> makeLabel() {
    auto label = make<Label>();
    label->setFont(systemFont(14, true));
    label->setTextColor(kLabelColor);
    label->setTextAlignment(Qt::AlignHCenter);
    return label;
}

}  // namespace

RefreshHeader::RefreshHeader() : RefreshComponent(kHeight) {
    stateLabel_ = makeLabel();
    timeLabel_ = makeLabel();
    addSubview(stateLabel_);
    addSubview(timeLabel_);
    updateLabels();
}

RefreshHeader::RefreshHeader(Block refreshingBlock) : RefreshHeader() {
    setRefreshingBlock(std::move(refreshingBlock));
}

QString RefreshHeader::stateText() const {
    switch (state()) {
        case RefreshState::Pulling:
            return QStringLiteral("释放更新");
        case RefreshState::Refreshing:
        case RefreshState::WillRefresh:
            return QStringLiteral("加载中...");
        default:
            return QStringLiteral("下拉刷新");
    }
}

void RefreshHeader::setStateLabelHidden(bool hidden) {
    stateLabel_->setHidden(hidden);
    setNeedsLayout();
}

void RefreshHeader::setLastUpdatedTimeLabelHidden(bool hidden) {
    timeLabel_->setHidden(hidden);
    setNeedsLayout();
}

void RefreshHeader::updateLabels() {
    stateLabel_->setText(stateText());
    timeLabel_->setText(lastUpdatedText(lastUpdatedTime_));
}

void RefreshHeader::layoutSubviews() {
    const QRectF b = bounds();
    if (timeLabel_->isHidden()) {
        stateLabel_->setFrame(QRectF(0, 0, b.width(), b.height()));
    } else if (stateLabel_->isHidden()) {
        timeLabel_->setFrame(QRectF(0, 0, b.width(), b.height()));
    } else {
        stateLabel_->setFrame(QRectF(0, 0, b.width(), b.height() / 2));
        timeLabel_->setFrame(QRectF(0, b.height() / 2, b.width(), b.height() / 2));
    }
}

void RefreshHeader::boundsSizeChanged() {
    RefreshComponent::boundsSizeChanged();
    layoutSubviews();
}

double RefreshHeader::textLeft() const {
    double width = 0;
    if (!stateLabel_->isHidden()) width = stateLabel_->sizeThatFits(QSizeF(1e6, 1e6)).width();
    if (!timeLabel_->isHidden())
        width = std::max(width, timeLabel_->sizeThatFits(QSizeF(1e6, 1e6)).width());
    // The labels are centred, so the wider visible one sets the edge: 120 points of text in a
    // 375-point header start at 127.5.
    return bounds().width() / 2 - width / 2;
}

double RefreshHeader::restingInsetTop() const {
    const ScrollView* view = scrollView();
    return view != nullptr ? view->contentInset().top - insetAdded_ : 0;
}

void RefreshHeader::stateDidChange(RefreshState) {
    updateLabels();
    setNeedsLayout();
}

void RefreshHeader::scrollViewEvent(ScrollView::Event event) {
    ScrollView* view = scrollView();
    // While refreshing, the widened inset and the settling offset are not a pull, so the percent
    // stays where `startRefreshing` put it.
    if (view == nullptr || isRefreshing() || event == ScrollView::Event::SizeChanged) return;
    const double height = bounds().height();
    // With a resting inset of 64 and an offset of -100 the content is pulled 36 points, two thirds
    // of the 54-point height.
    const double pulled = -view->contentOffset().y() - restingInsetTop();
    if (event == ScrollView::Event::DragEnded) {
        if (state() == RefreshState::Pulling) startRefreshing();
        return;
    }
    const double percent = height > 0 ? std::clamp(pulled / height, 0.0, 1.0) : 0.0;
    if (percent != pullingPercent_) {
        pullingPercent_ = percent;
        pullingPercentDidChange();
    }
    // The percent also follows the content springing back, but only a finger can change between
    // idle and pulling.
    if (!view->isDragging()) return;
    if (state() == RefreshState::Idle && pulled > height) {
        setState(RefreshState::Pulling);
    } else if (state() == RefreshState::Pulling && pulled <= height) {
        setState(RefreshState::Idle);
    }
}

void RefreshHeader::beginRefreshing() {
    if (isRefreshing()) return;
    if (scrollView() == nullptr) {
        setState(RefreshState::WillRefresh);
        return;
    }
    startRefreshing();
}

void RefreshHeader::startRefreshing() {
    ScrollView* view = scrollView();
    if (view == nullptr) return;
    const double rest = restingInsetTop();
    const double height = bounds().height();
    // The state goes first, so that the events of the settling offset are ignored and a picture
    // header sees the percent change as refreshing.
    setState(RefreshState::Refreshing);
    if (pullingPercent_ != 1.0) {
        pullingPercent_ = 1.0;
        pullingPercentDidChange();
    }
    EdgeInsets inset = view->contentInset();
    // A resting inset of 64 becomes 118, and the content settles at offset -118.
    inset.top += height - insetAdded_;
    insetAdded_ = height;
    view->setContentInset(inset);
    view->animateContentOffset(QPointF(view->contentOffset().x(), -(rest + height)),
                               kInsetAnimationDuration);
    // Last, so that a block which ends refreshing at once finds an inset to give back.
    executeRefreshingBlock();
}

void RefreshHeader::endRefreshing() {
    if (!isRefreshing()) return;
    // Never started, so there is neither an inset to return nor an update time to record.
    if (state() == RefreshState::WillRefresh) {
        setState(RefreshState::Idle);
        return;
    }
    // Set before the state changes, because that change rewrites the time label.
    lastUpdatedTime_ = foundation::RunLoop::main().now();
    ScrollView* view = scrollView();
    if (view == nullptr || insetAdded_ <= 0) {
        setState(RefreshState::Idle);
        return;
    }
    EdgeInsets inset = view->contentInset();
    inset.top -= insetAdded_;
    insetAdded_ = 0;
    view->setContentInset(inset);
    setState(RefreshState::Idle);
    // A finger keeps the content, and a deceleration springs to the new edge by itself, since it
    // reads the limits at each step.
    if (view->isDragging() || view->isDecelerating()) return;
    // Back to rest; this also replaces the move down to the refreshing place when the answer
    // came before that move ended (it would go on and leave the header open).
    const QPointF offset = view->contentOffset();
    // A list scrolled down to 300 stays there; one at -118 returns to -64 when the resting inset
    // is 64.
    view->animateContentOffset(QPointF(offset.x(), std::max(offset.y(), -inset.top)),
                               kInsetAnimationDuration);
}

void RefreshHeader::didAttach() {
    if (state() == RefreshState::WillRefresh) startRefreshing();
}

void RefreshHeader::willDetach() {
    ScrollView* view = scrollView();
    if (view != nullptr && insetAdded_ > 0) {
        EdgeInsets inset = view->contentInset();
        inset.top -= insetAdded_;
        view->setContentInset(inset);
    }
    insetAdded_ = 0;
    // `WillRefresh` is kept, so the refresh still starts at the next attaching.
    if (state() == RefreshState::Refreshing || state() == RefreshState::Pulling)
        setState(RefreshState::Idle);
}

}  // namespace ui
