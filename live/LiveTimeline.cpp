#include "live/LiveTimeline.h"

#include "common/Guard.h"
#include "common/Helper.h"
#include "common/MJChiBaoZiHeader.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "live/LiveEntryCells.h"
#include "live/LiveLoadMode.h"
#include "live/LiveRecords.h"
#include "live/LiveRequests.h"
#include "live/LiveStyle.h"
#include "live/VideoProviewViewController.h"
#include "platform/av/MoviePlayerBackend.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace live {

using foundation::Array;
using foundation::Dict;
using foundation::readString;

namespace {

QString entryId(const QVariant& entry) {
    return recordId(entry.toMap());
}

/// A voice entry's sound: only an address on the web is played.
QUrl voiceURL(const Dict& entry) {
    const QUrl url(readString(entry, QStringLiteral("body")), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        return {};
    return url;
}

}  // namespace

LiveTimeline::LiveTimeline(std::weak_ptr<LiveTimelineHost> host, const QString& eventId)
    : host_(std::move(host)), eventId_(eventId), list_(timelineListOptions(eventId)) {}

LiveTimeline::~LiveTimeline() = default;

// --- Building ------------------------------------------------------------------------------------

void LiveTimeline::build(const QRectF& frame, double tipCentreX, double tipTop) {
    const std::shared_ptr<LiveTimeline> self = shared_from_this();
    table_ = ui::make<ui::TableView>(frame);
    table_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
    table_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
    table_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table_->showsVerticalScrollIndicator = false;
    table_->setAccessibilityIdentifier(QStringLiteral("live.timeline"));
    // Section headers lie under the card that starts above each row.
    table_->setClipsToBounds(true);
    // A long event opens at the cost of its first rows: the others are measured as they come
    // near, or in the turns after.
    table_->estimatedRowHeight = kEstimatedEntryHeight;
    table_->setRefreshHeader(std::make_shared<common::MJChiBaoZiHeader>(
        common::guard(this, [](LiveTimeline& timeline) { timeline.refresh(LoadMode::Pull); })));
    common::PagedTableBinding::Options options;
    options.loadMore = common::guard(this, [](LiveTimeline& timeline) { timeline.loadMore(); });
    // The binding is the timeline's own: its handlers run only while the timeline lives.
    options.show = [this](const common::PagedList::Change& change) { return showChange(change); };
    options.failed = [this](const common::PagedList::Failure&) { asked_ = Asked::Nothing; };
    binding_ = std::make_unique<common::PagedTableBinding>(table_, list_, std::move(options));

    emptyTips_ = ui::make<ui::ImageView>(emptyTipsFrame(frame, ui::Screen::main().height()));
    emptyTips_->setAlpha(0);
    table_->addSubview(emptyTips_);

    tip_ = ui::make<ui::Label>(QRectF(tipCentreX - 100, tipTop, 200, 30));
    tip_->setText(QStringLiteral("↑上面有新消息哦"));
    tip_->setFont(common::bodyFont());
    tip_->setTextColor(Qt::white);
    tip_->setTextAlignment(Qt::AlignCenter);
    tip_->setBackgroundColor(kNewMessageTip);
    tip_->layer().cornerRadius = 15;
    tip_->setClipsToBounds(true);
    tip_->setHidden(true);
    tip_->setUserInteractionEnabled(true);
    tip_->setAccessibilityIdentifier(QStringLiteral("live.newMessages"));
    auto tipButton = ui::make<ui::Button>(QRectF(0, 0, 200, 30));
    tipButton->addTarget(common::guard(this, [](LiveTimeline& timeline,
                                                ui::Control&) { timeline.scrollToFirstEntry(); }),
                         ui::Control::TouchUpInside);
    tip_->addSubview(tipButton);

    player_ = av::MoviePlayerBackend::create();
    // Any player's end: also the end of a live stream in the header stops a voice entry.
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        av::kPlaybackDidFinishNotification,
        common::guard(this, [](LiveTimeline& timeline, const foundation::Notification&) {
            timeline.stopVoice();
        }));
}

// --- Loading -------------------------------------------------------------------------------------

void LiveTimeline::showEvent(const Dict& event, bool hasStreams,
                             const std::shared_ptr<ui::View>& strip) {
    event_ = event;
    hasStreams_ = hasStreams;
    asked_ = Asked::Nothing;
    if (strip) {
        table_->setTableHeaderView(strip);
        stripHeight_ = static_cast<int>(strip->frame().height());
    }
    list_.replaceItems(foundation::readArray(event, QStringLiteral("details")));
    if (hasStreams) emptyTips_->setAlpha(0);

    const Dict user = foundation::UserDefaults::standard()
                          .dictionaryForKey(common::kUserInfoKey)
                          .value_or(Dict{});
    const QString userId = readString(user, QStringLiteral("id"));
    const bool everyEvent = foundation::readInteger(user, QStringLiteral("role")) == 2;
    if (userId.isEmpty() || (!isOwnedBy(event, userId) && !everyEvent)) {
        autoRefreshPeriod_ = static_cast<double>(refreshPeriod(event));
        resumeAutoRefresh();
    }
}

void LiveTimeline::refresh(LoadMode mode) {
    asked_ = mode == LoadMode::AfterPost ? Asked::AfterPost : Asked::Pull;
    list_.refresh();
}

void LiveTimeline::loadMore() {
    list_.loadMore();
}

void LiveTimeline::tick() {
    // A tick while an answer is still out waits for the next period.
    if (!showing_ || list_.loading()) return;
    asked_ = Asked::Tick;
    list_.refresh();
}

void LiveTimeline::showEntries(const Array& entries) {
    list_.replaceItems(entries);
}

bool LiveTimeline::showChange(const common::PagedList::Change& change) {
    const Asked asked = std::exchange(asked_, Asked::Nothing);
    const Array& before = change.previous;
    const Array& entries = list_.items();
    auto& table = *table_;
    if (asked == Asked::Tick && !entries.isEmpty() && !before.isEmpty() &&
        entryId(entries.first()) != entryId(before.first()) && scrolled_ > kTipOffset) {
        tip_->setHidden(false);
    }
    const bool keepReaderRows = scrolled_ > kTipHideOffset;
    if (change.prepended) {
        // New entries above those the timeline had, which stayed as they were: only the new
        // rows are measured and added, whatever the length of the timeline, and the rows the
        // reader looks at stay where they are.
        if (change.newRows > 0) {
            // The voice entry that sounds moved down with the others.
            if (voiceSection_ >= 0) voiceSection_ += change.newRows;
            std::vector<int> sections(static_cast<std::size_t>(change.newRows));
            std::iota(sections.begin(), sections.end(), 0);
            table.insertSections(sections, keepReaderRows);
        }
    } else if (change.replaced) {
        // The entries that came in above the first one the reader had: their rows (and section
        // headers) are added to the offset, so that what the reader looks at stays in place.
        double added = 0;
        if (!before.isEmpty() && keepReaderRows) {
            const QString first = entryId(before.first());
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
        const QPointF offset = table.contentOffset();
        table.reloadData();
        if (added > 0) {
            table.layoutIfNeeded();
            table.setContentOffset(QPointF(offset.x(), offset.y() + added), false);
        }
    } else if (change.newRows > 0) {
        table.reloadData();
    }
    if (asked == Asked::AfterPost) table.setContentOffset(QPointF(0, stripHeight_), true);
    if (asked == Asked::Edit) common::Toast::showText(QStringLiteral("修改成功"));
    showEmptyState((asked == Asked::Tick || asked == Asked::Pull) && hasStreams_);
    return true;
}

void LiveTimeline::setShowing(bool showing) {
    showing_ = showing;
    if (!showing) {
        tip_->setHidden(true);
        return;
    }
    table_->setBackgroundColor(common::kPageBackground);
    if (!list_.isEmpty()) {
        emptyTips_->setAlpha(0);
    } else {
        emptyTips_->setImageNamed(emptyImage());
        emptyTips_->setAlpha(hasStreams_ ? 0 : 1);
    }
    table_->reloadData();
}

void LiveTimeline::showEmptyState(bool hideForStreams) {
    const bool empty = list_.isEmpty();
    if (empty) emptyTips_->setImageNamed(emptyImage());
    if (empty && hideForStreams) {
        emptyTips_->setAlpha(0);
        return;
    }
    const double alpha = empty ? 1 : 0;
    const auto tips = emptyTips_;
    ui::Animation::animate(common::kFadeDuration, [tips, alpha] { tips->setAlpha(alpha); });
}

QString LiveTimeline::emptyImage() const {
    const Dict user = foundation::UserDefaults::standard()
                          .dictionaryForKey(common::kUserInfoKey)
                          .value_or(Dict{});
    return isOwnedBy(event_, readString(user, QStringLiteral("id")))
               ? QStringLiteral("zov_none_pleaselive")
               : QStringLiteral("zov_none_nolive");
}

void LiveTimeline::scrollToFirstEntry() {
    table_->setContentOffset(QPointF(0, stripHeight_), true);
}

void LiveTimeline::scrollViewDidScroll(ui::ScrollView& scrollView) {
    scrolled_ = scrollView.contentOffset().y();
    if (scrolled_ < kTipHideOffset) tip_->setHidden(true);
}

// --- Auto-refresh --------------------------------------------------------------------------------

bool LiveTimeline::isAutoRefreshing() const {
    return timer_ && timer_->isActive();
}

void LiveTimeline::resumeAutoRefresh() {
    // A period of 0 (or none at all, or a negative one) would poll without pause: no timer.
    if (autoRefreshPeriod_ <= 0) {
        autoRefreshPeriod_ = 0;
        return;
    }
    if (timer_) return;
    // The timer reaches the timeline weakly and dies with it: a page that was popped neither
    // stays alive for it nor goes on asking.
    timer_ = foundation::Timer::scheduled(
        autoRefreshPeriod_, true,
        common::guard(this, [](LiveTimeline& timeline) { timeline.tick(); }));
}

void LiveTimeline::stopAutoRefresh() {
    timer_.reset();
}

// --- Rows' buttons -------------------------------------------------------------------------------

void LiveTimeline::entryButton(EntryAction action, int section, const Dict& entry) {
    if (onEntryAction) onEntryAction(action, entry, section);
    switch (action) {
        case EntryAction::PlayAudio:
            playAudio(section, entry);
            break;
        case EntryAction::ShowVideo:
            if (const auto host = host_.lock()) {
                host->present(std::make_shared<VideoProviewViewController>(
                                  readString(entry, QStringLiteral("body")),
                                  readString(entry, QStringLiteral("poster")), entry),
                              true);
            }
            break;
        case EntryAction::Delete:
            deleteEntry(section, entry);
            break;
        case EntryAction::Modify:
            editEntry(entry);
            break;
    }
}

// --- Voice entries -------------------------------------------------------------------------------

bool LiveTimeline::isVoicePlaying(int section) const {
    return player_ && section >= 0 && section == voiceSection_ &&
           player_->playbackState() == av::PlaybackState::Playing &&
           player_->loadState() == (av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);
}

void LiveTimeline::setVoiceIndicator(int section, bool on) {
    if (section < 0 || !table_) return;
    // A row that is not on screen has no cell: it is drawn from the player's state when it comes.
    const auto cell = std::dynamic_pointer_cast<LiveDetailAudioTableViewCell>(
        table_->cellForRowAtIndexPath({section, 0}));
    if (!cell) return;
    if (on) {
        cell->playGifView->startAnimating();
    } else {
        cell->playGifView->stopAnimating();
    }
}

void LiveTimeline::stopVoice() {
    if (player_) player_->stop();
    setVoiceIndicator(voiceSection_, false);
}

void LiveTimeline::stopSoundingVoice() {
    if (isVoicePlaying(voiceSection_)) stopVoice();
}

void LiveTimeline::playAudio(int section, const Dict& entry) {
    if (!player_) player_ = av::MoviePlayerBackend::create();
    const QUrl url = voiceURL(entry);
    if (section == voiceSection_) {
        // The entry that sounds stops; one that has not started sounding (still loading, or
        // ended) starts over.
        const bool sounding = isVoicePlaying(section);
        stopVoice();
        if (sounding || url.isEmpty()) return;
    } else {
        stopVoice();
        voiceSection_ = section;
        if (url.isEmpty()) return;
    }
    player_->setContentURL(url);
    setVoiceIndicator(section, true);
    player_->play();
}

// --- Delete --------------------------------------------------------------------------------------

void LiveTimeline::deleteEntry(int section, const Dict& entry) {
    auto alert = std::make_shared<ui::AlertView>(
        QString(), QStringLiteral("确认删除"), std::weak_ptr<ui::AlertViewDelegate>(),
        QStringLiteral("取消"), std::vector<QString>{QStringLiteral("删除")});
    alert->setTag(section);
    // The confirmation deletes the entry the row showed, wherever a reload has moved it since.
    alert->onDismiss = common::guard(this, [entry](LiveTimeline& timeline, int index) {
        if (index == 1) timeline.sendDelete(entry);
    });
    alert->show();
}

void LiveTimeline::sendDelete(const Dict& entry) {
    const QString id = recordId(entry);
    deleteEntryRequest(id)
        .onSuccess(common::guard(this, [id](LiveTimeline& timeline, const QVariant&,
                                            const Dict&) { timeline.removeEntry(id); }))
        .send();
}

void LiveTimeline::removeEntry(const QString& id) {
    stopSoundingVoice();
    const auto found = std::find_if(list_.items().begin(), list_.items().end(),
                                    [&](const QVariant& entry) { return entryId(entry) == id; });
    if (found != list_.items().end()) {
        const int section = static_cast<int>(found - list_.items().begin());
        list_.removeFirst([&](const QVariant& entry) { return entryId(entry) == id; });
        table_->deleteSections({section});
    }
    if (list_.isEmpty()) {
        refresh(LoadMode::AfterPost);
    } else {
        table_->reloadData();
    }
}

// --- Edit ----------------------------------------------------------------------------------------

LiveTimeline::EntryEdit LiveTimeline::editTextFor(const Dict& entry) {
    EntryEdit edit;
    edit.title = readString(entry, QStringLiteral("description")).isEmpty()
                     ? QStringLiteral("添加描述")
                     : QStringLiteral("修改描述");
    const bool text = foundation::readInteger(entry, QStringLiteral("type")) == 1;
    edit.text = common::Helper::decodeFromPercentEscapeString(
        readString(entry, text ? QStringLiteral("body") : QStringLiteral("description")));
    return edit;
}

void LiveTimeline::editEntry(const Dict& entry) {
    editedEntry_ = entry;
    const EntryEdit edit = editTextFor(entry);
    if (const auto host = host_.lock()) host->editEntryText(edit.title, edit.text);
}

void LiveTimeline::saveEdit(const QString& text) {
    const QString id = readString(editedEntry_, QStringLiteral("id"));
    if (id.isEmpty()) return;  // no entry is being edited
    editEntryRequest(id, text)
        .failureForm(common::FailureForm::Silent)
        .onSuccess(common::guard(this,
                                 [](LiveTimeline& timeline, const QVariant&, const Dict&) {
                                     // The timeline as long as it is, the edited entry's new text
                                     // in it.
                                     timeline.asked_ = Asked::Edit;
                                     timeline.list_.refresh(
                                         perpageAfterCaptionEdit(timeline.list_.items().size()),
                                         [](common::ApiRequest& request) {
                                             request.acceptOnlyTextHtml();
                                         });
                                 }))
        .send();
}

}  // namespace live
