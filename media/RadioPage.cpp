/*
 * Plays live radio through the tab's player and keeps the panel, the station list and the system's
 * now-playing controls in step with it. Panel buttons, row choices and remote commands end in the
 * same few steps: set the look, prepare the audio output, choose the station, play, redraw the
 * list. Two pieces of state tie them together: currentIndex_ names the station, and the start
 * button's selected flag stands for "playing". Audio interruptions and a lost output device pause
 * the player and clear that flag.
 */
#include "media/RadioPage.h"

#include "media/AudioPreviewViewController.h"
#include "media/MediaStyle.h"

#include "common/AppConfig.h"
#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/Router.h"
#include "platform/av/AudioSession.h"
#include "platform/av/RemoteControl.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

namespace media {
namespace {

constexpr double kStationRowHeight = 70;
constexpr double kEqualiserTurn = 1.0;  // seconds of one round of the equaliser's frames

double screenW() {
    return ui::Screen::main().width();
}

QUrl stationURL(int index) {
    // The index is not checked here, so callers must pass 0 to kRadioStationCount - 1. The host is
    // looked up in the settings on each call.
    return radioStreamURL(common::AppConfig::shared().string(QStringLiteral("radioStreamHost")),
                          radioStations()[static_cast<std::size_t>(index)]);
}

// One radio station: logo, name and the playing marker.
class LiveAudioTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("LiveAudioTableViewCell");

    LiveAudioTableViewCell() : ui::TableViewCell(kIdentifier) {
        const double W = screenW();
        setFrame(QRectF(0, 0, W, kStationRowHeight));
        headerImage = ui::make<ui::ImageView>(QRectF(15, 10, 50, 50));
        headerImage->setContentMode(ui::ContentMode::ScaleAspectFit);
        contentView()->addSubview(headerImage);
        // The name ends at W - 80, 20 points before the marker: on a 320-point screen it spans 80
        // to 240 and the marker starts at 260.
        audioName = ui::make<ui::Label>(QRectF(80, 20, W - 160, 30));
        audioName->setFont(common::subtitleFont());
        contentView()->addSubview(audioName);
        activeImage = ui::make<ui::ImageView>(QRectF(W - 60, 21, 30, 30));
        contentView()->addSubview(activeImage);
    }
    [[nodiscard]] QString className() const override { return kIdentifier; }
    std::shared_ptr<ui::ImageView> headerImage;
    std::shared_ptr<ui::Label> audioName;
    std::shared_ptr<ui::ImageView> activeImage;
};

// The current station's look, or the others'.
void setTablewCellSelected(bool selected, LiveAudioTableViewCell& cell) {
    // Both looks set the same properties, so a reused cell keeps nothing of the station it showed
    // before.
    cell.audioName->setTextColor(selected ? kPageBackground : kDarkText);
    cell.activeImage->setImageNamed(selected ? QStringLiteral("audio_play")
                                             : QStringLiteral("audio_stop"));
    const QColor background = selected ? kCurrentStation : kPageBackground;
    cell.setBackgroundColor(background);
    // The content view lies over the cell, so both take the colour; otherwise one would show in
    // place of the other.
    cell.contentView()->setBackgroundColor(background);
}

// The radio panel's frames by screen width: artwork, previous, start, next, equaliser.
struct PanelFrames {
    QRectF artwork, previous, start, next, gif;
};

PanelFrames panelFrames() {
    const double W = screenW();
    const double Hs = WatchTVPage::playerAreaHeight();
    // Three widths have layouts of their own, compared exactly, so a width that differs by even a
    // fraction takes the general layout at the end.
    if (W == 320) {
        return {QRectF((W - 326) / 2, (Hs - 199) / 2, 325, 199), QRectF(11, 125, 88, 74),
                QRectF(100, 125, 120, 74), QRectF(220, 125, 88, 74), QRectF(112, 62, 153, 37)};
    }
    if (W == 375) {
        return {QRectF((W - 324) / 2, (Hs - 199) / 2, 324, 199), QRectF(39, 140, 88, 74),
                QRectF(128, 140, 120, 74), QRectF(248, 140, 88, 74), QRectF(140, 77, 153, 37)};
    }
    if (W == 414) {
        return {QRectF((W - 325) / 2, (Hs - 220) / 2, 326, 220), QRectF(58, 157, 88, 74),
                QRectF(147, 157, 120, 74), QRectF(268, 157, 88, 74), QRectF(159, 87, 160, 37)};
    }
    // Other widths: the 414 layout centred on the screen.
    const double dx = (W - 414) / 2;
    return {QRectF((W - 325) / 2, (Hs - 220) / 2, 326, 220), QRectF(58 + dx, 157, 88, 74),
            QRectF(147 + dx, 157, 120, 74), QRectF(268 + dx, 157, 88, 74),
            QRectF(159 + dx, 87, 160, 37)};
}

// The threshold of the station list's scroll rule: -1 means no scrolling on this screen.
int scrollThreshold(int column) {  // column: 0 next, 1 previous, 2 start button
    const double W = screenW();
    const double H = ui::Screen::main().height();
    if (W == 320) {
        // At a width of 320 the height counts too: 568 gives threshold 2 for all three buttons,
        // while other heights give 0 for next and 1 for previous and start.
        if (H == 568) return 2;
        return column == 0 ? 0 : 1;
    }
    if (W == 375 || W == 414) return 3;
    return -1;
}

}  // namespace

components::KRVideoPlayerController::Options RadioPage::playerOptions() {
    return {.showsLoading = false,
            .loadingAreaExtra = 30,
            .atEnd = components::KRVideoPlayerController::AtEnd::Stays,
            .endPost = QString(),
            .ownerPlacesViewAfterFullScreen = false,
            .handBackPost = common::notifications::kHideBarAndButton,
            .playPosts = {},
            .closePost = QString(),
            .retryPost = QString()};
}

RadioPage::RadioPage(PlayerMaker makePlayer)
    : WatchTVPage(std::move(makePlayer),
                  Kind{playerOptions(), QStringLiteral("radio/recommend"),
                       QStringLiteral("Save_zov_audio"), QStringLiteral("radioList")}) {}

void RadioPage::viewDidLoad() {
    WatchTVPage::viewDidLoad();
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The observation is added to lifetime_, which holds it for the page together with the route
    // observation below.
    lifetime_ += center.observe(
        av::kAudioSessionInterruptionNotification,
        common::guard(this, [](RadioPage& page, const foundation::Notification& n) {
            page.handleAudioSessionInterruption(n.userInfo.value(QStringLiteral("state")).toUInt(),
                                                n.userInfo.value(QStringLiteral("type")).toUInt());
        }));
    lifetime_ += center.observe(
        av::kAudioSessionRouteChangeNotification,
        common::guard(this, [](RadioPage& page, const foundation::Notification& n) {
            page.routeChangeReceived(n.userInfo.value(QStringLiteral("reason")).toUInt());
        }));
}

void RadioPage::buildPlayerArea() {
    const double W = screenW();
    // Only the player's sound is used: its view never shows.
    player_->setContentURL(stationURL(0));
    player_->setDimissCompleteBlock(common::guard(this, [](RadioPage& page) {
        page.player_->view()->setAlpha(0);
        page.player_->stop();
        // Clears the playing flag along with the sound, so the next press of the start button
        // plays instead of pausing.
        page.stoppedLook();
        page.player_->view()->removeFromSuperview();
    }));

    const PanelFrames frames = panelFrames();
    AudioView_ = ui::make<ui::View>(QRectF(0, 0, W, playerAreaHeight()));
    AudioView_->setBackgroundColor(kPageBackground);
    view()->addSubview(AudioView_);
    AudioImage_ = ui::make<ui::ImageView>(frames.artwork);
    AudioImage_->setImageNamed(QStringLiteral("audioplayer"));
    AudioView_->addSubview(AudioImage_);
    const auto button = [this](const QRectF& frame, const QString& normal,
                               const QString& highlighted, const QString& id,
                               void (RadioPage::*action)()) {
        auto b = ui::make<ui::Button>(frame);
        b->setBackgroundColor(Qt::transparent);
        b->setImage(normal);
        // The start button passes no highlighted picture; its normal picture is swapped by
        // playingLook and stoppedLook instead.
        if (!highlighted.isEmpty()) b->setImage(highlighted, ui::Control::Highlighted);
        b->setAccessibilityIdentifier(id);
        b->addTarget(
            common::guard(this, [action](RadioPage& page, ui::Control&) { (page.*action)(); }),
            ui::Control::TouchUpInside);
        AudioView_->addSubview(b);
        return b;
    };
    previousButton_ = button(frames.previous, QStringLiteral("previousButton_a"),
                             QStringLiteral("previousButton_b"), QStringLiteral("radioPrevious"),
                             &RadioPage::previous);
    startButton_ = button(frames.start, QStringLiteral("audioPlayButton"), {},
                          QStringLiteral("radioStart"), &RadioPage::audioStart);
    nextButton_ =
        button(frames.next, QStringLiteral("nextButton_a"), QStringLiteral("nextButton_b"),
               QStringLiteral("radioNext"), &RadioPage::next);
    gifView_ = ui::make<ui::ImageView>(frames.gif);
    gifView_->setBackgroundColor(Qt::transparent);
    auto gifFrames = ui::namedGifFrames(QStringLiteral("audioGif.gif"));
    // The first frame is the still picture. It has to be taken before the next line moves the
    // frames away.
    if (!gifFrames.empty()) gifView_->setImage(gifFrames.front());
    gifView_->setAnimationImages(std::move(gifFrames));
    gifView_->setAnimationDuration(kEqualiserTurn);
    gifView_->setHidden(true);
    AudioView_->addSubview(gifView_);
    // With no station chosen, no row is drawn as current and the now-playing information stays
    // empty.
    currentIndex_ = kNothingChosen;

    receiveRemoteControls();
}

// --- Being the current page ----------------------------------------------------------------------

void RadioPage::pause() {
    // The page can be paused before its player exists; there is nothing to stop then.
    if (!player_) return;
    player_->pause();
    stoppedLook();
}

void RadioPage::stop() {
    if (!player_) return;
    player_->stop();
    stoppedLook();
    // Besides stopping, this makes the player's view fully transparent, which pause does not do.
    player_->view()->setAlpha(0);
}

void RadioPage::pageShown() {
    // The radio is paused before the shared work of showing the page, so coming back to the page
    // never finds it still sounding.
    pause();
    WatchTVPage::pageShown();
}

void RadioPage::pageLeft() {
    pause();
}

void RadioPage::showMaterial(int, const foundation::Dict& column) {
    // The position is not used: the column alone decides what the new audio page shows.
    common::Router::instance().push(
        std::make_shared<AudioPreviewViewController>(column, common::Router::ContentPage::Column));
}

// --- The station list ----------------------------------------------------------------------------

double RadioPage::ownRowHeight() const {
    return kStationRowHeight;
}

std::shared_ptr<ui::TableViewCell> RadioPage::ownCell(ui::TableView& table, int row) {
    auto cell = table.dequeue<LiveAudioTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    const RadioStation& station = radioStations()[static_cast<std::size_t>(row)];
    cell->audioName->setText(station.name);
    cell->headerImage->setImageNamed(QStringLiteral("header_") + station.artworkKey);
    cell->setAccessibilityIdentifier(QStringLiteral("station%1").arg(row));
    // The highlight is decided only when a cell is made ready, so methods that change
    // currentIndex_ reload the table afterwards.
    setTablewCellSelected(row == currentIndex_, *cell);
    return cell;
}

void RadioPage::scrollStationList(int index, int column) {
    const int threshold = scrollThreshold(column);
    if (threshold < 0) return;
    // Rows up to the threshold are reached by scrolling to the top, later ones by selecting the
    // row and bringing it to the bottom edge. With threshold 3, index 3 scrolls to the top and
    // index 4 is selected.
    if (index > threshold) {
        tableView_->selectRowAtIndexPath(ui::IndexPath{0, index}, true,
                                         ui::TableView::ScrollPosition::Bottom);
    } else {
        tableView_->setContentOffset(QPointF(0, 0), true);
    }
}

// --- Playing -------------------------------------------------------------------------------------

void RadioPage::playingLook() {
    // The selected flag is more than a look: audioStart and remoteControlReceived read it to
    // decide between playing and pausing, so each change of playback has to go through playingLook
    // or stoppedLook.
    startButton_->setSelected(true);
    startButton_->setImage(QStringLiteral("audioStopButton"));
    gifView_->setHidden(false);
    gifView_->startAnimating();
    av::RemoteControl::shared().setPlaying(true);
}

void RadioPage::stoppedLook() {
    // pause and stop can get here before the panel is built; the start button stands for the whole
    // panel, since the equaliser is made after it.
    if (!startButton_) return;
    startButton_->setSelected(false);
    startButton_->setImage(QStringLiteral("audioPlayButton"));
    gifView_->stopAnimating();
    gifView_->setHidden(true);
    av::RemoteControl::shared().setPlaying(false);
}

void RadioPage::prepareAudioOutput() {
    av::AudioSession::setActive(true);
    av::AudioSession::setCategory(QStringLiteral("playback"));
    av::RemoteControl::shared().beginReceivingRemoteControlEvents();
    // Registers the page again before each start from the panel or the list, so remote commands
    // come to it even if another receiver was set since it was built.
    receiveRemoteControls();
}

void RadioPage::receiveRemoteControls() {
    // Both the receiver and the callback avoid owning the page. weak_from_this is empty until a
    // shared pointer owns the object, so this must not run from the constructor.
    av::RemoteControl::shared().setReceiver(weak_from_this(),
                                            common::guard(this, [](RadioPage& page, int subtype) {
                                                page.remoteControlReceived(subtype);
                                            }));
}

void RadioPage::configNowPlayingInfoCenter() {
    // Any index outside the table, the nothing-chosen value included, clears the information
    // instead of reading past the stations.
    if (currentIndex_ < 0 || currentIndex_ >= kRadioStationCount) {
        av::RemoteControl::shared().setNowPlayingInfo({});
        return;
    }
    const RadioStation& station = radioStations()[static_cast<std::size_t>(currentIndex_)];
    foundation::Dict info{{av::kNowPlayingTitle, QStringLiteral("正在播放：") + station.name}};
    const QImage artwork = ui::namedImage(station.artworkKey);
    // A station whose picture cannot be loaded is still announced, by title alone.
    if (!artwork.isNull()) info.insert(av::kNowPlayingArtwork, artwork);
    av::RemoteControl::shared().setNowPlayingInfo(info);
}

void RadioPage::activeAudioSession() {
    QString error;
    if (av::AudioSession::setActive(true, &error)) {
        foundation::logLine(QStringLiteral("audiosession actived"));
    } else {
        // A failure is only logged; the player, already started by the callers, is left as it is.
        foundation::logLine(QStringLiteral("audiosession active failed, error: %1").arg(error));
    }
}

void RadioPage::willPlay() {
    // The callback is optional, and calling an empty std::function would throw.
    if (onWillPlay) onWillPlay();
}

void RadioPage::playStation(int index) {
    // The index is stored first because the now-playing information is built from it. The table is
    // not redrawn here; the callers do that once they have finished.
    currentIndex_ = index;
    configNowPlayingInfoCenter();
    player_->setContentURL(stationURL(index));
    player_->play();
    activeAudioSession();
}

void RadioPage::audioStart() {
    // The button is a toggle. The pausing branch leaves currentIndex_ and the player's address
    // alone, so the row stays highlighted and the next press goes on with the same station.
    if (startButton_->isSelected()) {
        stoppedLook();
        player_->pause();
        return;
    }
    playingLook();
    prepareAudioOutput();
    // Nothing else needs loading for this case, since the player was given station 0's address
    // when the panel was built. A station chosen earlier is kept.
    if (currentIndex_ == kNothingChosen) currentIndex_ = 0;
    configNowPlayingInfoCenter();
    player_->play();
    activeAudioSession();
    tableView_->reloadData();
    scrollStationList(currentIndex_, 2);
    tableView_->reloadData();
}

void RadioPage::selectStation(int row) {
    // Checked before anything changes, so a row outside the table leaves the look, the audio
    // session and the current station untouched.
    if (row < 0 || row >= kRadioStationCount) return;
    playingLook();
    prepareAudioOutput();
    // Announced before the station starts, so the listener can silence other playback first.
    willPlay();
    playStation(row);
    tableView_->reloadData();
}

void RadioPage::next() {
    playingLook();
    prepareAudioOutput();
    willPlay();
    const int index = currentIndex_ + 1;
    // After the last station, index kRadioStationCount - 1, the sum equals the count and fails
    // this test, so playback wraps to station 0 and the list returns to the top.
    if (index < kRadioStationCount) {
        playStation(index);
        scrollStationList(index, 0);
    } else {
        playStation(0);
        tableView_->setContentOffset(QPointF(0, 0), true);
    }
    tableView_->reloadData();
}

void RadioPage::previous() {
    playingLook();
    prepareAudioOutput();
    // Every station choice stops the TV, the wrap too: TV and radio never play at once.
    willPlay();
    // From station 0, or with nothing chosen, going back leads to the last station, which is then
    // selected and scrolled into view.
    if (currentIndex_ == kNothingChosen || currentIndex_ == 0) {
        playStation(kRadioStationCount - 1);
        tableView_->selectRowAtIndexPath(ui::IndexPath{0, kRadioStationCount - 1}, true,
                                         ui::TableView::ScrollPosition::Bottom);
    } else {
        playStation(currentIndex_ - 1);
        // playStation has already stored the new index, so nothing is subtracted here: going back
        // from station 5 plays 4 and scrolls for 4.
        scrollStationList(currentIndex_, 1);
    }
    tableView_->reloadData();
}

void RadioPage::remoteControlReceived(int subtype) {
    // Taken once before the switch, because the branches change the flag through playingLook and
    // stoppedLook.
    const bool playing = startButton_->isSelected();
    switch (subtype) {
        case av::kRemoteControlPlay:
        case av::kRemoteControlTogglePlayPause:
            // Only the toggle command pauses here. A plain play command that arrives while playing
            // runs through the play steps again.
            if (subtype == av::kRemoteControlTogglePlayPause && playing) {
                player_->pause();
                stoppedLook();
                break;
            }
            // A remote play acts on the station the lock screen shows, never on a stale one:
            // with nothing chosen it is station 0, and the TV stops first.
            willPlay();
            if (currentIndex_ == kNothingChosen) {
                currentIndex_ = 0;
                configNowPlayingInfoCenter();
                tableView_->reloadData();
            }
            // No address is set here: the player goes on with the one from its last station, or
            // with station 0's from the building of the panel.
            player_->play();
            activeAudioSession();
            playingLook();
            break;
        case av::kRemoteControlPause:
        case av::kRemoteControlStop:
            // The stop command pauses too, so a later play command can go on with the same
            // station.
            player_->pause();
            stoppedLook();
            break;
        case av::kRemoteControlNextTrack:
            next();
            break;
        case av::kRemoteControlPreviousTrack:
            previous();
            break;
        default:
            break;
    }
}

void RadioPage::handleAudioSessionInterruption(unsigned state, unsigned type) {
    // State 1 marks the start of an interruption: the sound has to give way, and the panel and the
    // remote controls must show it.
    if (state == 1) {
        foundation::logLine(QStringLiteral("pause the playing audio"));
        player_->pause();
        stoppedLook();
    } else if (state == 0) {
        foundation::logLine(QStringLiteral("interrupt end"));
        if (type == av::kInterruptionShouldResume && av::AudioSession::setActive(true)) {
            foundation::logLine(QStringLiteral("resume the paused audio"));
        }
    }
}

void RadioPage::routeChangeReceived(unsigned reason) {
    // Only the loss of the old output, with no headset connected now, pauses the radio. Pulling
    // out the headset therefore does not send the sound to the speaker, while plugging one in lets
    // playback run on.
    if (av::AudioSession::isHeadsetPluggedIn() || reason != av::kRouteChangeOldDeviceUnavailable)
        return;
    foundation::logLine(QStringLiteral("routeChangeNotificationReceived"));
    player_->pause();
    stoppedLook();
}

}  // namespace media
