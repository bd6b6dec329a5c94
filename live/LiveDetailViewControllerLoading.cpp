// The live-event page's data: the full load of the event, the reloads of the two tabs (one entry
// longer after a post, on a pull), loading more (15 longer: the lists always ask their first
// page, longer), the stream strip and the auto-refresh of a reader's timeline.

#include "common/Guard.h"
#include "common/Helper.h"
#include "common/RowPicture.h"
#include "common/Toast.h"
#include "components/KRVideoPlayerController.h"
#include "live/LiveDetailViewController.h"
#include "live/LiveEntryCells.h"
#include "live/LiveRecords.h"
#include "live/LiveRequests.h"
#include "live/LiveStyle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace live {

using foundation::Array;
using foundation::Dict;
using foundation::readArray;
using foundation::readString;

namespace {

// Fetches the event and keeps both tabs in step with the server. loadNewData either loads the
// whole event through applyDetail or reloads the tab that isDetail_ names. Lists come back whole
// and replace dataArray_ or dataArray_comm_, so most handlers compare old and new before touching
// a table. applyDetail also sets up the streams and, for readers who may not run the event, starts
// the timer. Its ticks go through freshData to replaceTimeline, which adds rows without moving
// what the reader sees. Entries are told apart by their record id.
QString entryId(const QVariant& entry) {
    return recordId(entry.toMap());
}

}  // namespace

// --- Requests ------------------------------------------------------------------------------------

void LiveDetailViewController::requestTimeline(int count, std::function<void(const Array&)> done,
                                               std::function<void()> failed) {
    // Exactly one of the two callbacks is meant to run per answer. done is called unchecked and
    // must be set, while failed may be left empty, as calling an empty std::function throws.
    timelineRequest(liveID_, count)
        .onSuccess([done](const QVariant& data, const Dict&) {
            done(readArray(data.toMap(), QStringLiteral("details")));
        })
        .onRefused([failed](const QVariant& data, const Dict&) {
            // A refusal carries the server's own message, which is shown before failed runs; a
            // failed connection goes to failed with no toast from here.
            common::Toast::showText(foundation::stringValue(data));
            if (failed) failed();
        })
        .onFailure([failed](const foundation::HttpError&) {
            if (failed) failed();
        })
        .send();
}

// Works as requestTimeline does, except that the answer's data is itself the list, with no
// "details" key around it.
void LiveDetailViewController::requestComments(int count, std::function<void(const Array&)> done,
                                               std::function<void()> failed) {
    commentsRequest(liveID_, count)
        .onSuccess([done](const QVariant& data, const Dict&) { done(data.toList()); })
        .onRefused([failed](const QVariant& data, const Dict&) {
            common::Toast::showText(foundation::stringValue(data));
            if (failed) failed();
        })
        .onFailure([failed](const foundation::HttpError&) {
            if (failed) failed();
        })
        .send();
}

// Either control may be missing from a table, so each is checked first. The flags let a caller end
// just the one its request belongs to.
void LiveDetailViewController::endRefreshing(ui::TableView& table, bool header, bool footer) {
    if (header && table.refreshHeader()) table.refreshHeader()->endRefreshing();
    if (footer && table.refreshFooter()) table.refreshFooter()->endRefreshing();
}

// --- Loads ---------------------------------------------------------------------------------------

void LiveDetailViewController::loadNewData(const QString& type) {
    // Two words ask for a reload of the open tab: "freshdata" for a pull, "sendtext" after a post.
    // Any other text leads to the full load.
    const bool sendtext = type == QStringLiteral("sendtext");
    const bool freshdata = type == QStringLiteral("freshdata");
    if (!sendtext && !freshdata) {
        eventDetailRequest(liveID_)
            .onSuccess(common::keep(this, [](LiveDetailViewController& page, const QVariant& data,
                                             const Dict&) { page.applyDetail(data.toMap()); }))
            .send();
        return;
    }
    // The tab is chosen when the request goes out. Each answer then names its own table and array,
    // so switching tabs meanwhile cannot put entries into the comments.
    if (isDetail_) {
        requestTimeline(
            perpageForRefresh(dataArray_.size()),
            common::keep(this,
                         [freshdata](LiveDetailViewController& page, const Array& entries) {
                             if (freshdata)
                                 page.endRefreshing(*page.tableView_detail_, true, false);
                             // The array is replaced before the table reloads, because the reload
                             // draws its rows from it.
                             page.dataArray_ = entries;
                             page.tableView_detail_->reloadData();
                             if (!freshdata) {
                                 // After a post the list moves to just below the stream strip,
                                 // where the newest entry stands. After a pull the reader is
                                 // already at the top and is left there.
                                 page.tableView_detail_->setContentOffset(
                                     QPointF(0, page.stripHeight_), true);
                             }
                             // On a pull the empty picture stays hidden when the event has
                             // streams, even with no entries.
                             page.showTimelineEmptyState(true, freshdata && page.isHasLive_);
                         }),
            common::keep(this, [freshdata](LiveDetailViewController& page) {
                if (freshdata) page.endRefreshing(*page.tableView_detail_, true, false);
            }));
        return;
    }
    requestComments(
        perpageForRefresh(dataArray_comm_.size()),
        common::keep(this,
                     [freshdata](LiveDetailViewController& page, const Array& comments) {
                         auto& table = *page.tableView_comm_;
                         // A pull reloads whatever came back, so edits and deletions show even
                         // when the number of comments is the same.
                         if (freshdata) {
                             page.endRefreshing(table, true, true);
                             page.dataArray_comm_ = comments;
                             table.reloadData();
                             page.showCommentEmptyState();
                             return;
                         }
                         // After a post just the counts are compared. With 12 comments held, 13
                         // coming back slide one in, 14 or 11 reload the table, and 12 leave it
                         // untouched.
                         if (comments.size() != page.dataArray_comm_.size()) {
                             const bool oneNew = comments.size() == page.dataArray_comm_.size() + 1;
                             page.dataArray_comm_ = comments;
                             // One new comment slides in at the top; any other change reloads.
                             if (oneNew) {
                                 table.insertSections({0});
                             } else {
                                 table.reloadData();
                             }
                             page.showCommentEmptyState();
                         }
                         // No pull started this reload, so there is no header to end.
                         page.endRefreshing(table, false, true);
                     }),
        common::keep(this, [freshdata](LiveDetailViewController& page) {
            page.endRefreshing(*page.tableView_comm_, freshdata, true);
        }));
}

// Takes in the answer to the full load. The arrays are filled first, as the empty state, the
// stream strip and the table all read them; the bars and the timer come last.
void LiveDetailViewController::applyDetail(const Dict& data) {
    dataDic_ = data;
    dataArray_ = readArray(data, QStringLiteral("details"));
    dataArray_comm_ = readArray(data, QStringLiteral("comments"));
    loaded_ = true;

    common::setRowPicture(headerImageView_, imageURL_, QStringLiteral("zov_pic_slide"));
    // A title that is already showing is kept; the server's fills in where there is none.
    if (titleLab_->text().isEmpty()) titleLab_->setText(readString(data, QStringLiteral("title")));
    participate_->setText(QStringLiteral("直播员：%1").arg(displayName(data)));

    showTimelineEmptyState(true, false);

    liveDataArray_ = readArray(data, QStringLiteral("videos"));
    if (!liveDataArray_.isEmpty()) {
        // Overrides the empty state set just above: with a stream to show, the "no entries"
        // picture goes at once, without a fade.
        tipsView1_->setAlpha(0);
        isHasLive_ = true;
        // The first stream is the one the player is given at the start.
        videoController_->setContentURL(
            QUrl(readString(liveDataArray_.first().toMap(), QStringLiteral("video"))));
        // The player has its address but its view stays faded out; the play button shows in its
        // place.
        ui::Animation::animate(common::kFadeDuration, [this] {
            playButton_->setAlpha(1);
            videoController_->view()->setAlpha(0);
        });
        // The strip is for choosing among streams, so a single one gets none.
        if (liveDataArray_.size() > 1) buildStreamStrip();
        // The event's picture asked for above may still be on its way. Without the cancel it could
        // arrive late and cover the player background set on the next line.
        ui::ImageCache::shared().cancel(headerImageView_.get());
        headerImageView_->setImageNamed(QStringLiteral("zov_live_defaultplaybackground"));
        headerImageView_->setAlpha(1);
    }
    tableView_detail_->reloadData();
    initKeyboard();

    // With no stored user the dictionary is empty, the id comes out empty, and the reader counts
    // as not signed in.
    const Dict user = foundation::UserDefaults::standard()
                          .dictionaryForKey(common::kUserInfoKey)
                          .value_or(Dict{});
    const QString userId = readString(user, QStringLiteral("id"));
    const bool everyEvent = foundation::readInteger(user, QStringLiteral("role")) == 2;
    // The timer is for those who just read. Someone not signed in gets it, and so does a signed-in
    // user with another role who does not own the event; the owner and a user of role 2 do not.
    if (userId.isEmpty() || (!isOwnedBy(data, userId) && !everyEvent)) {
        autoRefreshPeriod_ = static_cast<double>(refreshPeriod(data));
        startAutoRefresh();
    }
}

// Shows or hides the picture for an empty timeline according to dataArray_, so it has to be called
// after that array changes. hideForStreams matters just when the timeline is empty: it then hides
// the picture directly, whatever animated says.
void LiveDetailViewController::showTimelineEmptyState(bool animated, bool hideForStreams) {
    const bool empty = dataArray_.isEmpty();
    if (empty) tipsView1_->setImageNamed(timelineEmptyImage());
    if (empty && hideForStreams) {
        tipsView1_->setAlpha(0);
        return;
    }
    const double alpha = empty ? 1 : 0;
    if (!animated) {
        tipsView1_->setAlpha(alpha);
        return;
    }
    const auto tips = tipsView1_;
    ui::Animation::animate(common::kFadeDuration, [tips, alpha] { tips->setAlpha(alpha); });
}

// The image is set even when there are comments; an alpha of 0 keeps it out of sight then.
void LiveDetailViewController::showCommentEmptyState() {
    tipsView2_->setImageNamed(QStringLiteral("zov_none_nocomment"));
    const double alpha = dataArray_comm_.isEmpty() ? 1 : 0;
    const auto tips = tipsView2_;
    ui::Animation::animate(common::kFadeDuration, [tips, alpha] { tips->setAlpha(alpha); });
}

// Asks for a longer list of the open tab from its start, not for the next part, so the answer
// replaces the array instead of being added to it. The footer is ended before the request goes
// out, which is why the success handlers leave it alone.
void LiveDetailViewController::loadMoreData() {
    if (isDetail_) {
        endRefreshing(*tableView_detail_, false, true);
        requestTimeline(perpageForMore(dataArray_.size()),
                        common::keep(this,
                                     [](LiveDetailViewController& page, const Array& entries) {
                                         // As many entries as before means there was nothing
                                         // further to load: 20 held and 20 returned leave the
                                         // table and its position as they are.
                                         if (entries.size() == page.dataArray_.size()) return;
                                         page.dataArray_ = entries;
                                         page.tableView_detail_->reloadData();
                                     }),
                        common::keep(this, [](LiveDetailViewController& page) {
                            page.endRefreshing(*page.tableView_detail_, false, true);
                        }));
        return;
    }
    endRefreshing(*tableView_comm_, false, true);
    requestComments(perpageForMore(dataArray_comm_.size()),
                    common::keep(this,
                                 [](LiveDetailViewController& page, const Array& comments) {
                                     if (comments.size() == page.dataArray_comm_.size()) return;
                                     page.dataArray_comm_ = comments;
                                     page.tableView_comm_->reloadData();
                                 }),
                    common::keep(this, [](LiveDetailViewController& page) {
                        page.endRefreshing(*page.tableView_comm_, false, true);
                    }));
}

// --- Auto-refresh --------------------------------------------------------------------------------

bool LiveDetailViewController::isAutoRefreshing() const {
    // stopAutoRefresh leaves timer_ empty, hence the check before asking it.
    return timer_ && timer_->isActive();
}

void LiveDetailViewController::startAutoRefresh() {
    // A period of 0 (or none at all, or a negative one) would poll without pause: no timer.
    if (autoRefreshPeriod_ <= 0) {
        // A negative period is stored as 0, so that the field holds either a usable period or 0.
        autoRefreshPeriod_ = 0;
        return;
    }
    // The timer reaches the page weakly and dies with it: a page that was popped neither stays
    // alive for it nor goes on asking.
    timer_ = foundation::Timer::scheduled(
        autoRefreshPeriod_, true,
        common::guard(this, [](LiveDetailViewController& page) { page.freshData(); }));
}

// Letting go of the timer is enough to end it. autoRefreshPeriod_ keeps its value, so
// startAutoRefresh can be called again without a new load.
void LiveDetailViewController::stopAutoRefresh() {
    timer_.reset();
}

void LiveDetailViewController::freshData() {
    // A tick while the last one's answer is still out waits for the next period.
    if (!isDetail_ || tickInFlight_) return;
    // Both callbacks below lower this flag, the second for a refusal as well as a failure. A path
    // that left it up would silence every later tick.
    tickInFlight_ = true;
    requestTimeline(
        perpageForRefresh(dataArray_.size()),
        common::guard(this,
                      [](LiveDetailViewController& page, const Array& entries) {
                          page.tickInFlight_ = false;
                          page.endRefreshing(*page.tableView_detail_, false, true);
                          // Must run before replaceTimeline, as it compares the new first entry
                          // with the old one. The tip appears when the top entry differs and the
                          // reader has scrolled past kTipOffset; nearer the top the entry can be
                          // seen by itself.
                          if (!entries.isEmpty() && !page.dataArray_.isEmpty() &&
                              entryId(entries.first()) != entryId(page.dataArray_.first()) &&
                              page.currentScrollSize_ > kTipOffset) {
                              page.tipsLabel_->setHidden(false);
                          }
                          page.replaceTimeline(entries);
                          page.showTimelineEmptyState(true, page.isHasLive_);
                      }),
        common::guard(this, [](LiveDetailViewController& page) { page.tickInFlight_ = false; }));
}

// Puts a tick's list in place of the old one in one of two ways: by inserting the rows on top when
// the old entries are unchanged below them, or else by a full reload with the offset corrected.
// Near the top, up to kTipHideOffset, the position is not held and new entries come into view.
void LiveDetailViewController::replaceTimeline(const Array& entries) {
    auto& table = *tableView_detail_;
    const bool keepReaderRows = currentScrollSize_ > kTipHideOffset;
    // A tick brings new entries above those the page has, which mostly stay as they were: then
    // only the new rows are measured and added, whatever the length of the timeline, and the
    // rows the reader looks at stay where they are.
    const qsizetype arrived = entries.size() - dataArray_.size();
    // The sign of arrived is tested before the comparison, since a shorter list would start the
    // iterator before its beginning. With 20 entries held and 22 received, arrived is 2 and
    // entries 2 to 21 must equal the old 0 to 19.
    if (!dataArray_.isEmpty() && arrived >= 0 &&
        std::equal(dataArray_.begin(), dataArray_.end(), entries.begin() + arrived)) {
        if (arrived == 0) return;
        dataArray_ = entries;
        // The voice entry that sounds moved down with the others.
        if (currentIndex_ >= 0) currentIndex_ += static_cast<int>(arrived);
        // The new sections are numbered from the top: two arrivals give 0 and 1, and a voice entry
        // sounding at 3 is now at 5.
        std::vector<int> sections(static_cast<std::size_t>(arrived));
        std::iota(sections.begin(), sections.end(), 0);
        table.insertSections(sections, keepReaderRows);
        return;
    }
    // The entries that came in above the first one the reader had: their rows (and section
    // headers) are added to the offset, so that what the reader looks at stays in place.
    double added = 0;
    // Reached when an old entry was changed or removed, or the list was empty. Two new entries
    // with rows of 120 and 200 add 150 and 230 with their headers, so an offset of 900 becomes
    // 1280.
    if (!dataArray_.isEmpty() && keepReaderRows) {
        const QString first = entryId(dataArray_.first());
        const double W = ui::Screen::main().width();
        for (const QVariant& entry : entries) {
            if (entryId(entry) == first) break;
            added += entryRowHeight(entry.toMap(), W) + 30;
        }
        // The first entry is gone (deleted): no anchor to keep.
        if (std::none_of(entries.begin(), entries.end(),
                         [&](const QVariant& entry) { return entryId(entry) == first; }))
            added = 0;
    }
    // Read before the reload, which may move the table; the correction must start from where the
    // reader was.
    const QPointF offset = table.contentOffset();
    dataArray_ = entries;
    table.reloadData();
    if (added > 0) {
        // The table has to lay out its new, longer content first, or the larger offset could lie
        // beyond the height it still knows.
        table.layoutIfNeeded();
        table.setContentOffset(QPointF(offset.x(), offset.y() + added), false);
    }
}

// --- Stream strip --------------------------------------------------------------------------------

void LiveDetailViewController::buildStreamStrip() {
    const double W = ui::Screen::main().width();
    const int n = static_cast<int>(liveDataArray_.size());
    // About two and a half posters fit across the screen, so that the cut-off one hints at more. A
    // width of 375 gives w = 148; h is three quarters of it, 111, with w / 4 rounded down first.
    const int w = static_cast<int>((W - 4) / 2.5);
    const int h = 3 * (w / 4);
    const double label = W / 375 * 10;
    // For a width of 375 the title line is 10 high, so the strip measures 111 + 10 + 80 = 201. The
    // scroll view begins at 40 and ends at 191.
    auto strip = ui::make<ui::View>(QRectF(0, 0, W, h + label + 80));
    strip->setBackgroundColor(kStreamStripBackground);
    strip->setAccessibilityIdentifier(QStringLiteral("live.streams"));
    auto title = ui::make<ui::ImageView>(QRectF(0, 15, W, label));
    title->setImageNamed(QStringLiteral("zov_live_Switch"));
    strip->addSubview(title);
    auto scroll = ui::make<ui::ScrollView>(QRectF(0, label + 30, W, h + 40));
    scroll->showsHorizontalScrollIndicator = false;
    // There is a gap of 2 between posters but none after the last: three of 148 make 444 + 6 - 2 =
    // 448.
    scroll->setContentSize(QSizeF(n * w + n * 2 - 2, h + 40));
    strip->addSubview(scroll);
    const std::weak_ptr<LiveDetailViewController> weak = common::weakOf(this);
    double x = 0;
    for (int i = 0; i < n; ++i) {
        const Dict stream = liveDataArray_.at(i).toMap();
        auto poster = ui::make<ui::ImageView>(QRectF(x, 0, w, h));
        poster->setBackgroundColor(Qt::black);
        poster->setContentMode(ui::ContentMode::ScaleAspectFill);
        poster->setClipsToBounds(true);
        common::setRowPicture(poster, readString(stream, QStringLiteral("poster")),
                              QStringLiteral("zov_wm_140"));
        auto play = ui::make<ui::ImageView>(QRectF((w - 40) / 2, (h - 40) / 2, 40, 40));
        play->setImageNamed(QStringLiteral("play_button"));
        poster->addSubview(play);
        scroll->addSubview(poster);
        // Starts 5 below the poster and is 35 high, which uses up the 40 the scroll view has
        // beyond h.
        auto caption = ui::make<ui::Label>(QRectF(x, h + 5, w, 35));
        caption->setTextAlignment(Qt::AlignCenter);
        caption->setTextColor(common::kDarkText);
        caption->setFont(common::smallFont());
        caption->setNumberOfLines(2);
        caption->setLineBreakMode(ui::LineBreakMode::TruncateTail);
        caption->setText(readString(stream, QStringLiteral("title")));
        scroll->addSubview(caption);
        auto button = ui::make<ui::Button>(QRectF(x, 0, w, h));
        // The tag is the stream's place in liveDataArray_ and reaches playLiveVideo unchanged. The
        // strip must therefore be built again if that array changes.
        button->setTag(i);
        button->addTarget(
            [weak](ui::Control& control) {
                if (const auto page = weak.lock()) page->playLiveVideo(control.tag());
            },
            ui::Control::TouchUpInside);
        // Added after the poster, and so above it, to catch the taps over its whole area.
        scroll->addSubview(button);
        x += w + 2;
    }
    tableView_detail_->setTableHeaderView(strip);
    // Kept for loadNewData, which scrolls past the strip by this much after a post. It repeats the
    // strip's height formula, cut to a whole number, so the two must change together.
    stripHeight_ = static_cast<int>(h + label + 80);
}

}  // namespace live
