/*
 * Plays the live TV channels on a page with a start picture, a grid of channel buttons and a
 * player. A tap on the play button or on a channel settles the current index, signs a fresh stream
 * address for it, shows the player and starts it. Signing also stores the token that the repeating
 * heartbeat reports while a stream plays. Pausing, stopping, leaving the page and a playback
 * failure each end the heartbeat. The current index also decides which grid button is drawn as
 * chosen.
 */
#include "media/LiveTVPage.h"

#include "media/ColumVideoDetailViewController.h"
#include "media/MediaStyle.h"
#include "media/ProgrammeSupport.h"

#include "common/AppConfig.h"
#include "common/Guard.h"
#include "common/NetworkKind.h"
#include "common/NotificationNames.h"
#include "common/Router.h"
#include "common/Toast.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

#include <QRandomGenerator>

#include <array>
#include <cmath>

namespace media {
namespace {

const QString kBackgroundRecord = QStringLiteral("ISRIZAZEZOZURIVI");
const QString kCannotPlay = QStringLiteral("无法播放，请检测网络");
// In seconds. It is also the request timeout, so an unanswered beat is given up about when the
// next one is due.
constexpr double kHeartbeatInterval = 5.0;
// Fits the grid's last row: it starts at 325, its buttons are 110 high, and 10 remain below as
// above the first row.
constexpr double kGridHeight = 445;
constexpr double kPlayButtonSize = 60;

qint32 random32() {
    // The cast keeps all 32 bits, so about half the values are negative and appear with a minus
    // sign in the addresses.
    return static_cast<qint32>(QRandomGenerator::global()->generate());
}

qint64 unixSecondsNow() {
    return static_cast<qint64>(std::floor(foundation::RunLoop::main().now()));
}

// The channel grid: ten buttons, tag = channel index, on three columns.
class LiveTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("LiveTableViewCell");

    LiveTableViewCell() : ui::TableViewCell(kIdentifier) {
        const double W = ui::Screen::main().width();
        setFrame(QRectF(0, 0, W, kGridHeight));
        // Three buttons of 82 take 246, and the rest is split into four gaps. At width 375 the gap
        // is 32.25, cut to 32, so the columns start at 32, 146 and 260.
        const int g = static_cast<int>((W - 246) / 4);
        const double columns[] = {static_cast<double>(g), 2.0 * g + 82, 3.0 * g + 164};
        const double rows[] = {10, 115, 220, 325};
        for (int k = 0; k < kLiveChannelCount; ++k) {
            // Filled row by row: k = 4 lands in the middle of the second row, and k = 9 stands
            // alone at the left of the fourth.
            auto button = ui::make<ui::Button>(QRectF(columns[k % 3], rows[k / 3], 82, 110));
            button->setTag(k);
            button->setAccessibilityIdentifier(QStringLiteral("channel%1").arg(k));
            // The buttons are the cell's own: their taps cannot come after the cell is gone.
            button->addTarget(
                [this](ui::Control& sender) {
                    // The handler is looked up at the time of the tap, so the page can replace it
                    // on a reused cell without touching the buttons.
                    if (onChannel) onChannel(sender.tag());
                },
                ui::Control::TouchUpInside);
            contentView()->addSubview(button);
            buttons[static_cast<std::size_t>(k)] = button;
        }
    }
    [[nodiscard]] QString className() const override { return kIdentifier; }
    std::array<std::shared_ptr<ui::Button>, kLiveChannelCount> buttons;
    /// What a tap on the channel with the index does; set by the page that shows the cell.
    std::function<void(int channel)> onChannel;
};

}  // namespace

components::KRVideoPlayerController::Options LiveTVPage::playerOptions() {
    namespace names = common::notifications;
    // The posts tie the player to the heartbeat and the signing. In playPosts cancel comes before
    // start, so a play action restarts the heartbeat rather than adding to it.
    return {.showsLoading = true,
            .loadingAreaExtra = 30,
            .atEnd = components::KRVideoPlayerController::AtEnd::Stays,
            .endPost = QString(),
            .ownerPlacesViewAfterFullScreen = false,
            .handBackPost = names::kHideBarAndButton,
            .playPosts = {names::kCancelTimer, names::kStartTimer},
            .closePost = names::kCancelTimer,
            .retryPost = names::kResetToken};
}

LiveTVPage::LiveTVPage(PlayerMaker makePlayer)
    : WatchTVPage(std::move(makePlayer),
                  Kind{playerOptions(), QStringLiteral("video/recommend"),
                       QStringLiteral("Save_zov_video"), QStringLiteral("tvList")}) {}

LiveTVPage::~LiveTVPage() {
    // Only the latest request is held, so that is the one cancelled.
    if (heartbeatTask_) heartbeatTask_->cancel();
}

void LiveTVPage::buildPlayerArea() {
    // Needs player_ to exist already, since its blocks are set at the end.
    const double W = ui::Screen::main().width();
    startView_ = ui::make<ui::ImageView>(QRectF(0, 0, W, playerAreaHeight()));
    startView_->setBackgroundColor(Qt::transparent);
    // The play button is a subview of this picture, so its taps depend on interaction being on
    // here.
    startView_->setUserInteractionEnabled(true);
    startView_->setContentMode(ui::ContentMode::ScaleToFill);
    startView_->setClipsToBounds(true);
    view()->addSubview(startView_);
    playButton_ = ui::make<ui::Button>(QRectF(0, 0, kPlayButtonSize, kPlayButtonSize));
    playButton_->setImage(QStringLiteral("zov_wm_play"));
    playButton_->setAccessibilityIdentifier(QStringLiteral("tvPlay"));
    playButton_->addTarget(
        common::guard(this, [](LiveTVPage& page, ui::Control&) { page.playVideo(); }),
        ui::Control::TouchUpInside);
    startView_->addSubview(playButton_);
    // Must follow the creation of both views: it sets the picture and moves the button from its
    // provisional corner to its real place.
    applyStartPicture();

    // The value 11 equals no button tag, so the grid shows no channel as chosen until something
    // plays.
    currentIndex_v_ = kNothingChosen;
    player_->setDimissCompleteBlock(common::guard(this, [](LiveTVPage& page) {
        page.cancelTimer();
        page.player_->view()->setAlpha(0);
        page.player_->stop();
        page.player_->view()->removeFromSuperview();
    }));
    player_->setPlaybackFailedBlock(common::guard(
        this, [](LiveTVPage& page, const av::MoviePlayerError&) { page.playbackFailed(); }));
}

void LiveTVPage::applyStartPicture() {
    const auto record = foundation::UserDefaults::standard().dictionaryForKey(kBackgroundRecord);
    const QString status =
        record ? foundation::readString(*record, QStringLiteral("status")) : QString();
    // A missing record, a missing or empty status and "0" all select the ordinary picture; "1"
    // selects the alternative one.
    usesAlternativeBackgrounds_ = !status.isEmpty() && foundation::integerValue(status) != 0;
    const double W = ui::Screen::main().width();
    const double Hs = playerAreaHeight();
    // Widths are compared exactly, so any width other than 320 and 375, such as 414, takes the
    // third picture.
    const QString base = W == 320   ? QStringLiteral("zov_bg_640")
                         : W == 375 ? QStringLiteral("zov_bg_750")
                                    : QStringLiteral("zov_bg_818");
    startView_->setImageNamed(usesAlternativeBackgrounds_ ? base + QStringLiteral("_1") : base);
    // Centred for the ordinary picture: at width 375 the button's left edge is at 157.5.
    QPointF origin((W - kPlayButtonSize) / 2, (Hs - kPlayButtonSize) / 2);
    if (usesAlternativeBackgrounds_) {
        // The alternative pictures have the button near the lower left. At width 375 its top is at
        // Hs - 70, which leaves 10 below the 60-high button.
        origin = W == 320   ? QPointF(6, Hs - 69)
                 : W == 375 ? QPointF(18, Hs - 70)
                            : QPointF(25, Hs - 75);
    }
    playButton_->setFrame(QRectF(origin, QSizeF(kPlayButtonSize, kPlayButtonSize)));
}

// --- Being the current page ----------------------------------------------------------------------

void LiveTVPage::pause() {
    if (!player_) return;
    // The view and its content stay in place, unlike in stop(), which also hides the view.
    player_->pause();
    cancelTimer();
}

void LiveTVPage::stop() {
    if (!player_) return;
    cancelTimer();
    player_->stop();
    player_->view()->setAlpha(0);
}

void LiveTVPage::pageShown() {
    // The player comes back paused (or stays out of sight if nothing played).
    player_->view()->setAlpha(1);
    player_->setBottomBarHidden(false);
    // Read again at each showing, so a background record stored in the meantime takes effect
    // without rebuilding the page.
    applyStartPicture();
    WatchTVPage::pageShown();
}

void LiveTVPage::pageLeft() {
    cancelTimer();
    player_->pause();
    // The view is made clear but stays in the hierarchy, so pageShown() only has to raise its
    // alpha.
    player_->view()->setAlpha(0);
}

void LiveTVPage::hideBarAndButton() {
    // Touches no bar or button itself: it puts the player's view back into the page, which is
    // needed once the full screen has given it up.
    if (player_) view()->addSubview(player_->view());
}

void LiveTVPage::showMaterial(int, const foundation::Dict& column) {
    common::Router::instance().push(std::make_shared<ColumVideoDetailViewController>(
        foundation::readString(column, QStringLiteral("catid")),
        foundation::readString(column, QStringLiteral("catname"))));
}

// --- The channel grid ----------------------------------------------------------------------------

double LiveTVPage::ownRowHeight() const {
    return kGridHeight;
}

std::shared_ptr<ui::TableViewCell> LiveTVPage::ownCell(ui::TableView& table, int) {
    auto cell = table.dequeue<LiveTableViewCell>();
    // Set on every request, because a dequeued cell may still carry an earlier handler. The button
    // images are renewed below for the same reason.
    cell->onChannel =
        common::guard(this, [](LiveTVPage& page, int channel) { page.changeChannel(channel); });
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    markChannelButtons(cell.get());
    return cell;
}

void LiveTVPage::markChannelButtons(ui::View* cell) {
    // A null view or a cell of another kind gives null here and is left alone.
    auto* grid = dynamic_cast<LiveTableViewCell*>(cell);
    if (!grid) return;
    for (const auto& button : grid->buttons) {
        // Direct indexing is in range because the cell's constructor gives its buttons the tags 0
        // to 9 only.
        const LiveChannel& channel = liveChannels()[static_cast<std::size_t>(button->tag())];
        // With current index 3, button 3 gets "zov_kds_tyB" and button 1 gets "zov_kds_xwA".
        const QString letter =
            button->tag() == currentIndex_v_ ? QStringLiteral("B") : QStringLiteral("A");
        button->setImage(QStringLiteral("zov_kds_") + channel.iconKey + letter);
    }
}

// --- Playing -------------------------------------------------------------------------------------

void LiveTVPage::signRow(int index, const QString& expiry, const QString& deviceId) {
    const LiveChannel& channel = liveChannelForIndex(index);
    const auto& config = common::AppConfig::shared();
    // Kept in the member because each later heartbeat reports it. The same expiry and device id
    // must go into the address below, since the token is a hash over both.
    token_ = streamToken(config.string(QStringLiteral("tvStreamSalt")), channel.streamKey, expiry,
                         deviceId);
    player_->setContentURL(signedStreamURL(config.string(QStringLiteral("tvStreamHost")),
                                           channel.streamKey, token_, deviceId, expiry,
                                           random32()));
}

void LiveTVPage::resetToken() {
    if (!player_) return;
    foundation::logLine(QStringLiteral("resetToken"));
    // The expiry is absolute: at 1700000000 it becomes 1700014400, four hours on. This only sets
    // the new address; starting playback is left to the caller.
    signRow(currentIndex_v_, QString::number(unixSecondsNow() + kStreamExpirySeconds),
            device::DeviceInfo::vendorIdentifier());
}

void LiveTVPage::showPlayer() {
    const auto shown = player_->view();
    view()->addSubview(shown);
    // The picture stays visible beneath the player, so it is what the user sees once the player's
    // view is cleared or removed.
    startView_->setHidden(false);
    ui::Animation::animate(common::kFadeDuration, [shown] { shown->setAlpha(1); });
}

void LiveTVPage::showCellularNotice() {
    // The qualifier selects the free function; without it the method would call itself endlessly.
    media::showCellularNotice();
}

void LiveTVPage::playVideo() {
    const auto& state = WatchTVState::shared();
    // Checked before anything changes, so a tap without a network leaves the index, the address
    // and the marks as they were.
    if (WatchTVState::networkKind() == common::kNoNet) {
        common::Toast::showText(kCannotPlay);
        return;
    }
    // The first play falls to channel 0; later ones keep the channel chosen last.
    if (currentIndex_v_ == kNothingChosen) currentIndex_v_ = 0;
    // There may be no cell when the grid is out of sight; ownCell() then marks the buttons when
    // the row is next built.
    if (const auto cell = tableView_->cellForRowAtIndexPath({0, 0})) markChannelButtons(cell.get());
    if (!state.isTVPage) return;
    // Signed anew for each play, since an address from an earlier one may have expired. It must
    // come before playButtonClick(), which starts whatever address the player holds.
    resetToken();
    if (WatchTVState::networkKind() == common::kCellularNet) showCellularNotice();
    // The player's play action stops and starts the heartbeat itself: one restart, one beat.
    showPlayer();
    player_->playButtonClick();
}

void LiveTVPage::changeChannel(int tag) {
    const auto& state = WatchTVState::shared();
    if (WatchTVState::networkKind() == common::kNoNet) {
        common::Toast::showText(kCannotPlay);
        return;
    }
    const QString expiry = QString::number(unixSecondsNow() + kStreamExpirySeconds);
    const QString deviceId = device::DeviceInfo::vendorIdentifier();
    // The channel grid is reachable only on the TV page; a tap there never chooses a station.
    if (!state.isTVPage) return;
    // Set before the buttons are marked, because markChannelButtons() compares each tag with this
    // member.
    currentIndex_v_ = tag;
    if (WatchTVState::networkKind() == common::kCellularNet) showCellularNotice();
    // Runs before the new address is set and playback starts; without a handler the step is
    // skipped.
    if (onWillPlay) onWillPlay();
    // Keeps other tags from signRow(), whose lookup would silently sign the last channel for them.
    if (tag >= 0 && tag < kLiveChannelCount) {
        signRow(tag, expiry, deviceId);
        if (const auto cell = tableView_->cellForRowAtIndexPath({0, 0}))
            markChannelButtons(cell.get());
    }
    showPlayer();
    player_->playButtonClick();
}

void LiveTVPage::playbackFailed() {
    // The player gave the stream up after its tries: the start picture comes back, the
    // heartbeat stops, and the user is told.
    cancelTimer();
    player_->view()->setAlpha(0);
    // Removed as well as cleared, so it cannot cover the start picture's play button; showPlayer()
    // adds it again on the next try.
    player_->view()->removeFromSuperview();
    common::Toast::showText(kCannotPlay);
}

// --- The heartbeat -------------------------------------------------------------------------------

void LiveTVPage::heartBit() {
    // Read once, so the time inside the enciphered report and the one in the address are the same.
    const QString t = QString::number(unixSecondsNow());
    const auto e = encipheredHeartbeatReport(heartbeatReport(random32(), token_, t, random32()));
    // A cipher error skips this beat without counting it; the timer keeps running and the next
    // beat tries again.
    if (!e) return;
    const auto& config = common::AppConfig::shared();
    foundation::HttpRequest request;
    request.url = heartbeatURL(config.string(QStringLiteral("tvStreamHost")),
                               static_cast<int>(config.integer(QStringLiteral("heartbeatPort"))),
                               *e, t, random32())
                      .toString(QUrl::FullyEncoded);
    request.timeout = kHeartbeatInterval;
    // Counts requests handed over for sending, whether or not they are answered.
    ++heartbeatsSent_;
    // The answer is logged, never the report or the address that carries the token.
    heartbeatTask_ = foundation::HttpClient::send(
        request,
        [](const foundation::HttpResponse& response) {
            // The first 64 bytes are enough to recognise the exact answer "error", and they bound
            // the work on a long body.
            const QString answer = QString::fromUtf8(response.body.left(64));
            foundation::logLine(
                QStringLiteral("heartBit %1")
                    .arg(answer == QStringLiteral("error") ? answer : QStringLiteral("ok")));
        },
        [](const foundation::HttpError&) {});
}

void LiveTVPage::startTimer() {
    if (!player_) return;
    foundation::logLine(QStringLiteral("startTimer"));
    // The first tick comes one interval after the start, so the direct call below sends the beat
    // for second 0 and the timer those for 5, 10 and so on. The token must have been signed by
    // then.
    connectTimer_.start(kHeartbeatInterval, /*repeats=*/true,
                        common::guard(this, [](LiveTVPage& page) { page.heartBit(); }));
    heartBit();
}

void LiveTVPage::cancelTimer() {
    // May be called when no timer runs, as several paths do; the check only keeps the log to real
    // stops. A beat already sent is not cancelled.
    if (connectTimer_.isActive()) foundation::logLine(QStringLiteral("cancelTimer"));
    connectTimer_.stop();
}

}  // namespace media
