// The live-event page's actions on one entry and on the event: a voice entry plays in place (one
// at a time, its row's bars moving while it sounds), a video entry opens the full-screen
// preview, an own entry is deleted after a confirmation or its text loaded into the input bar,
// the event is reported (nothing is sent) or shared through the share card, whose collect button
// adds the event to the favourites or takes it out. The page's alerts come back here by tag.

#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Toast.h"
#include "components/KRVideoPlayerController.h"
#include "components/PopupPresenter.h"
#include "components/YFInputBar.h"
#include "live/LiveDetailViewController.h"
#include "live/LiveEntryCells.h"
#include "live/LiveRecords.h"
#include "live/LiveRequests.h"
#include "live/VideoProviewViewController.h"
#include "platform/av/MoviePlayerBackend.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace live {

using foundation::Dict;
using foundation::readString;

namespace {

constexpr double kReasonDelay = 0.5;
constexpr double kReportedToastSeconds = 2;
constexpr double kInputBarHeight = 150;

/// A voice entry's sound: only an address on the web is played.
QUrl voiceURL(const Dict& entry) {
    const QUrl url(readString(entry, QStringLiteral("body")), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An empty body, a relative path or a scheme such as file gives an empty URL. playAudio then
    // plays nothing, though it still stops the voice that was sounding.
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        return {};
    return url;
}

}  // namespace

// --- Rows' buttons -------------------------------------------------------------------------------

void LiveDetailViewController::entryButton(EntryAction action, int section, const Dict& entry) {
    // The hook, when set, runs before the action, so it gets the entry and section as they were
    // tapped.
    if (onEntryAction) onEntryAction(action, entry, section);
    switch (action) {
        case EntryAction::PlayAudio:
            playAudio(section, entry);
            break;
        case EntryAction::ShowVideo:
            showVideo(entry);
            break;
        case EntryAction::Delete:
            deleteMedia(section, entry);
            break;
        case EntryAction::Modify:
            modify(entry);
            break;
    }
}

// --- Voice entries -------------------------------------------------------------------------------

void LiveDetailViewController::observeMovieFinish() {
    // Any player's end: also the end of a live stream in the header stops a voice entry.
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        av::kPlaybackDidFinishNotification,
        common::guard(this, [](LiveDetailViewController& page, const foundation::Notification&) {
            page.movieFinishedCallback();
        }));
}

// Asks about the player and the row together: there is one player, and currentIndex_ names the
// section it last served. Both load flags must be set and no other, so a voice that is still
// loading counts as not sounding, and playAudio then starts it over.
bool LiveDetailViewController::isVoicePlaying(int section) const {
    return player_ && section >= 0 && section == currentIndex_ &&
           player_->playbackState() == av::PlaybackState::Playing &&
           player_->loadState() == (av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);
}

void LiveDetailViewController::setVoiceIndicator(int section, bool on) {
    if (section < 0 || !tableView_detail_) return;
    // A row that is not on screen has no cell: it is drawn from the player's state when it comes.
    const auto cell = std::dynamic_pointer_cast<LiveDetailAudioTableViewCell>(
        tableView_detail_->cellForRowAtIndexPath({section, 0}));
    // The cast also fails for a row of another entry kind, which has no bars to move.
    if (!cell) return;
    if (on) {
        cell->playGifView->startAnimating();
    } else {
        cell->playGifView->stopAnimating();
    }
}

// Leaves currentIndex_ as it is, so the next tap on the same row takes playAudio's same-row branch
// and starts the sound again.
void LiveDetailViewController::stopVoice() {
    if (player_) player_->stop();
    setVoiceIndicator(currentIndex_, false);
}

// One player serves all voice rows. With section 3 sounding, a tap on 5 stops it, clears the bars
// of 3 and starts 5; once 5 sounds, a second tap stops it and a third starts it over.
void LiveDetailViewController::playAudio(int tag, const Dict& entry) {
    if (!player_) player_ = av::MoviePlayerBackend::create();
    const QUrl url = voiceURL(entry);
    if (tag == currentIndex_) {
        // The entry that sounds stops; one that has not started sounding (still loading, or
        // ended) starts over.
        const bool sounding = isVoicePlaying(tag);
        // Comes after isVoicePlaying, because stopping changes the very state that answer is
        // worked out from.
        stopVoice();
        if (sounding || url.isEmpty()) return;
    } else {
        // Must come before the new index is stored: stopVoice clears the bars of currentIndex_,
        // and the other way round the old row would go on moving.
        stopVoice();
        currentIndex_ = tag;
        if (url.isEmpty()) return;
    }
    player_->setContentURL(url);
    // The bars start with the tap, before the sound has loaded. A second tap in that time finds
    // isVoicePlaying false and restarts the loading instead of stopping it.
    setVoiceIndicator(tag, true);
    player_->play();
}

void LiveDetailViewController::movieFinishedCallback() {
    stopVoice();
}

// --- Video entries -------------------------------------------------------------------------------

void LiveDetailViewController::showVideo(const Dict& entry) {
    auto preview = std::make_shared<VideoProviewViewController>(
        readString(entry, QStringLiteral("body")), readString(entry, QStringLiteral("poster")),
        entry);
    presentViewController(preview, true);
}

// --- Delete --------------------------------------------------------------------------------------

void LiveDetailViewController::deleteMedia(int tag, const Dict& entry) {
    auto alert = std::make_shared<ui::AlertView>(
        QString(), QStringLiteral("确认删除"),
        std::weak_ptr<ui::AlertViewDelegate>(common::strongOf(this)), QStringLiteral("取消"),
        std::vector<QString>{QStringLiteral("删除")});
    alert->setTag(tag);
    // The confirmation deletes the entry the row showed, wherever a reload has moved it since.
    alert->onDismiss = common::guard(this, [entry](LiveDetailViewController& page, int index) {
        if (index == 1) page.sendDelete(entry);
    });
    alert->show();
}

void LiveDetailViewController::sendDelete(const Dict& entry) {
    const QString id = recordId(entry);
    // The row stays until the server has agreed, as removeEntry runs on success. The handler
    // carries the id and not a section, since the list may have been reloaded in between.
    deleteEntryRequest(id)
        .onSuccess(common::keep(this, [id](LiveDetailViewController& page, const QVariant&,
                                           const Dict&) { page.removeEntry(id); }))
        .send();
}

void LiveDetailViewController::removeEntry(const QString& entryId) {
    // currentIndex_ is a position, and taking out section 2 moves the entry at 4 to 3. A sounding
    // voice, whichever entry it belongs to, is therefore stopped while the index still fits the
    // rows.
    if (isVoicePlaying(currentIndex_)) stopVoice();
    const auto found = std::find_if(dataArray_.begin(), dataArray_.end(), [&](const QVariant& e) {
        return recordId(e.toMap()) == entryId;
    });
    // A reload may have dropped the entry already; then no section is removed.
    if (found != dataArray_.end()) {
        const int section = static_cast<int>(found - dataArray_.begin());
        // The array shrinks before the table is told, because a table deleting a section expects
        // its data to be one shorter already.
        dataArray_.removeAt(section);
        tableView_detail_->deleteSections({section});
    }
    // With no entries left the list is loaded again; otherwise the rest is redrawn, as the rows
    // after the gap have new section numbers.
    if (dataArray_.isEmpty()) {
        loadNewData(QStringLiteral("sendtext"));
    } else {
        tableView_detail_->reloadData();
    }
}

// --- Edit ----------------------------------------------------------------------------------------

LiveDetailViewController::EntryEdit LiveDetailViewController::editTextFor(const Dict& entry) {
    EntryEdit edit;
    edit.title = readString(entry, QStringLiteral("description")).isEmpty()
                     ? QStringLiteral("添加描述")
                     : QStringLiteral("修改描述");
    // Type 1 is edited through its body, every other type through its description. Either is
    // decoded from its percent-escaped form before it reaches the input bar.
    const bool text = foundation::readInteger(entry, QStringLiteral("type")) == 1;
    edit.text = common::Helper::decodeFromPercentEscapeString(
        readString(entry, text ? QStringLiteral("body") : QStringLiteral("description")));
    return edit;
}

void LiveDetailViewController::modify(const Dict& entry) {
    // The input bar's send call carries text but no entry, so the entry under edit is kept here.
    currentModifyDic_ = entry;
    const EntryEdit edit = editTextFor(entry);
    if (inputBar_) {
        inputBar_->title()->setText(edit.title);
        inputBar_->textView()->setText(edit.text);
    }
    showKeyboard();
}

// --- Report --------------------------------------------------------------------------------------

void LiveDetailViewController::report() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // The bar gets no height, at the bottom edge, while the report alert is up;
    // didDismissWithButtonIndex gives the height back.
    if (inputBar_) inputBar_->setFrame(QRectF(0, H, W, 0));
    auto alert = std::make_shared<ui::AlertView>(
        QStringLiteral("举报"), QString(),
        std::weak_ptr<ui::AlertViewDelegate>(common::strongOf(this)), QStringLiteral("取消"),
        std::vector<QString>{QStringLiteral("确定")});
    alert->setTag(kReportAlertTag);
    // Held by the page because the text is read after the alert has been dismissed; each way out
    // of the report case lets it go again.
    reportField_ = ui::make<ui::TextField>(QRectF(0, 0, 240, 30));
    reportField_->setPlaceholder(QStringLiteral("请说明举报原因"));
    reportField_->setAccessibilityIdentifier(QStringLiteral("live.reportReason"));
    alert->setAccessoryView(reportField_);
    alert->show();
}

void LiveDetailViewController::reportReason() {
    common::Toast::showText(QStringLiteral("举报成功，我们会尽快核实，及时处理"),
                            kReportedToastSeconds);
}

// --- Alerts --------------------------------------------------------------------------------------

void LiveDetailViewController::didDismissWithButtonIndex(ui::AlertView& alert, int index) {
    switch (alert.tag()) {
        case kReportAlertTag: {
            const double W = ui::Screen::main().width();
            const double H = ui::Screen::main().height();
            // Done before the button is looked at, so cancelling restores the height too. The bar
            // stays at y = H, out of sight, until something raises it.
            if (inputBar_) inputBar_->setFrame(QRectF(0, H, W, kInputBarHeight));
            if (index != 1) {
                reportField_.reset();
                return;
            }
            const QString reason = reportField_ ? reportField_->text() : QString();
            // The reason is not kept.
            reportField_.reset();
            if (reason.isEmpty()) {
                common::Toast::showText(QStringLiteral("举报原因不能为空"), 1.5);
                return;
            }
            // The toast waits for kReasonDelay after the alert has closed and then stays for
            // kReportedToastSeconds.
            foundation::RunLoop::main().schedule(
                kReasonDelay,
                common::guard(this, [](LiveDetailViewController& page) { page.reportReason(); }));
            return;
        }
        case kCellularAlertTag:
            if (index == 1) startStream();
            return;
        default:
            // The delete confirmation carries its entry with it (see deleteMedia).
            return;
    }
}

// --- Share and favourite -------------------------------------------------------------------------

components::ArticleShare LiveDetailViewController::shareFor(int tag, const Dict& detail) {
    return components::recordShareFor(tag, detail, QStringLiteral("title"),
                                      QStringLiteral("shareicon"));
}

void LiveDetailViewController::share() {
    // Locks the lists and two buttons while the card is up. The completion in dismissPopup is the
    // counterpart: anything disabled here must be enabled there, or it stays dead after the card
    // closes.
    tableView_detail_->setUserInteractionEnabled(false);
    tableView_comm_->setUserInteractionEnabled(false);
    backButton_->setEnabled(false);
    shareButton_->setEnabled(false);
    // Made on the first share and then kept; later shares switch it on and dismissPopup switches
    // it off, so recognisers do not pile up on the view.
    if (!tapRecognizer_) {
        // A tap anywhere beside the card closes it; the card's buttons take their own taps.
        tapRecognizer_ = std::make_shared<ui::TapGestureRecognizer>(common::guard(
            this, [](LiveDetailViewController& page, ui::GestureRecognizer& recognizer) {
                // Looked up at the moment of the tap, as each share makes a new card. A tap inside
                // its frame is left to the card; a tap elsewhere, or with no card found, goes on
                // to dismissPopup.
                const auto card = components::PopupPresenter::presentedPopup(page);
                if (card &&
                    card->view()->frame().contains(recognizer.locationInView(page.view().get())))
                    return;
                page.dismissPopup();
            }));
        // Otherwise the recogniser would cancel the touch it recognises, and the card's buttons
        // might not react.
        tapRecognizer_->setCancelsTouchesInView(false);
        view()->addGestureRecognizer(tapRecognizer_);
    }
    tapRecognizer_->setEnabled(true);
    // Answered by "1" in dismissPopup, so the two posts have to stay paired.
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("0"));
    auto popup = std::make_shared<components::SamplePopupViewController>(
        true, foundation::readInteger(dataDic_, QStringLiteral("favorited")) != 0);
    popup->setDelegate(common::strongOf(this));
    components::PopupPresenter::presentPopup(*this, popup, true);
}

void LiveDetailViewController::dismissPopup() {
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("1"));
    // The presenter leaves the page's observations alone: nothing to register again.
    components::PopupPresenter::dismissPopup(
        *this, true, common::guard(this, [](LiveDetailViewController& page) {
            // Unlocked in the completion and not at the start, so a tap during the closing
            // animation cannot reach the lists or open a second card.
            page.tableView_detail_->setUserInteractionEnabled(true);
            page.tableView_comm_->setUserInteractionEnabled(true);
            page.backButton_->setEnabled(true);
            page.shareButton_->setEnabled(true);
            if (page.tapRecognizer_) page.tapRecognizer_->setEnabled(false);
        }));
}

void LiveDetailViewController::ButtonClick(int tag, ui::Button&) {
    // Closing the card releases it, and with it its hold on the page.
    const auto keepAlive = common::strongOf(this);
    // The card closes for every button, collecting included, and the choice is acted on without
    // waiting for the animation.
    dismissPopup();
    if (tag == components::SamplePopupViewController::kCollect) {
        toggleFavourite();
        return;
    }
    components::sendShare(shareFor(tag, dataDic_));
}

// The stored flag decides the direction and changes after the server's success: "0" leads to the
// add request, which stores "1", so the next call removes. A failed request leaves the flag, and
// so the next card, as it was.
void LiveDetailViewController::toggleFavourite() {
    if (foundation::readInteger(dataDic_, QStringLiteral("favorited")) != 0) {
        removeFavouriteRequest(liveID_)
            .onSuccess(common::keep(
                this,
                [](LiveDetailViewController& page, const QVariant&, const Dict&) {
                    page.dataDic_.insert(QStringLiteral("favorited"), QStringLiteral("0"));
                    common::Toast::showText(QStringLiteral("取消收藏"));
                }))
            .onFailure(
                common::keep(this,
                             [](LiveDetailViewController& page, const foundation::HttpError&) {
                                 page.endRefreshing(*page.tableView_detail_, true, false);
                             }))
            .send();
        return;
    }
    addFavouriteRequest(liveID_, readString(dataDic_, QStringLiteral("title")), imageURL_)
        .failureForm(common::FailureForm::LogOnly)
        .onSuccess(common::keep(this,
                                [](LiveDetailViewController& page, const QVariant&, const Dict&) {
                                    page.dataDic_.insert(QStringLiteral("favorited"),
                                                         QStringLiteral("1"));
                                    common::Toast::showText(QStringLiteral("收藏成功"));
                                }))
        .send();
}

}  // namespace live
