#include "media/WatchTVViewController.h"

#include "common/ApiRequest.h"
#include "common/AppConfig.h"
#include "common/NotificationNames.h"
#include "common/Router.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "platform/av/AudioSession.h"
#include "platform/av/RemoteControl.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

#include <QRandomGenerator>

#include <cmath>

namespace media {

using foundation::Dict;

namespace {

const QString kBackgroundRecord = QStringLiteral("ISRIZAZEZOZURIVI");
const QString kSavedVideo = QStringLiteral("Save_zov_video");
const QString kSavedAudio = QStringLiteral("Save_zov_audio");
const QString kCannotPlay = QStringLiteral("无法播放，请检测网络");
const QString kCellular = QStringLiteral("您处于移动蜂窝网络");
const QString kWifi = QStringLiteral("wifinet");
const QString kCellularNet = QStringLiteral("3gnet");
const QString kNoNet = QStringLiteral("nonet");
const QString kLiveCell = QStringLiteral("LiveTableViewCell");
const QString kStationCell = QStringLiteral("LiveAudioTableViewCell");
const QString kRecommendCell = QStringLiteral("RecommendTableViewCell");
const QColor kAccent(255, 150, 0);
const QColor kStationCurrent(255, 173, 55);
const QColor kNameColor(80, 72, 75);
constexpr double kHeartbeatInterval = 5.0;
constexpr double kHeaderInsetLimit = 37;

bool& tvPageFlag() {
    static bool value = false;
    return value;
}

QString& networkKindValue() {
    static QString value;
    return value;
}

qint32 random32() {
    return static_cast<qint32>(QRandomGenerator::global()->generate());
}

double screenW() {
    return ui::Screen::main().width();
}
double screenH() {
    return ui::Screen::main().height();
}
double playerHeight() {
    return screenW() * 9 / 16 + 30;
}

// The channel grid: ten buttons, tag = channel index, on three columns.
class LiveTableViewCell : public ui::TableViewCell {
  public:
    LiveTableViewCell() : ui::TableViewCell(kLiveCell) {
        const double W = screenW();
        setFrame(QRectF(0, 0, W, 445));
        const int g = static_cast<int>((W - 246) / 4);
        const double columns[] = {static_cast<double>(g), 2.0 * g + 82, 3.0 * g + 164};
        const double rows[] = {10, 115, 220, 325};
        for (int k = 0; k < kLiveChannelCount; ++k) {
            auto button = ui::make<ui::Button>(QRectF(columns[k % 3], rows[k / 3], 82, 110));
            button->setTag(k);
            button->setAccessibilityIdentifier(QStringLiteral("channel%1").arg(k));
            contentView()->addSubview(button);
            buttons[static_cast<std::size_t>(k)] = button;
        }
    }
    [[nodiscard]] QString className() const override { return kLiveCell; }
    std::array<std::shared_ptr<ui::Button>, kLiveChannelCount> buttons;
};

// One radio station: logo, name and the playing marker.
class LiveAudioTableViewCell : public ui::TableViewCell {
  public:
    LiveAudioTableViewCell() : ui::TableViewCell(kStationCell) {
        const double W = screenW();
        setFrame(QRectF(0, 0, W, 70));
        headerImage = ui::make<ui::ImageView>(QRectF(15, 10, 50, 50));
        headerImage->setContentMode(ui::ContentMode::ScaleAspectFit);
        contentView()->addSubview(headerImage);
        audioName = ui::make<ui::Label>(QRectF(80, 20, W - 160, 30));
        audioName->setFont(ui::systemFont(16));
        contentView()->addSubview(audioName);
        activeImage = ui::make<ui::ImageView>(QRectF(W - 60, 21, 30, 30));
        contentView()->addSubview(activeImage);
    }
    [[nodiscard]] QString className() const override { return kStationCell; }
    std::shared_ptr<ui::ImageView> headerImage;
    std::shared_ptr<ui::Label> audioName;
    std::shared_ptr<ui::ImageView> activeImage;
};

void setTablewCellSelected(bool selected, LiveAudioTableViewCell& cell) {
    cell.audioName->setTextColor(selected ? QColor(Qt::white) : kNameColor);
    cell.activeImage->setImageNamed(selected ? QStringLiteral("audio_play")
                                             : QStringLiteral("audio_stop"));
    cell.setBackgroundColor(selected ? kStationCurrent : QColor(Qt::white));
    cell.contentView()->setBackgroundColor(selected ? kStationCurrent : QColor(Qt::white));
}

// The header of the recommended section: an orange mark and "栏目推荐".
std::shared_ptr<ui::View> recommendHeader() {
    const double W = screenW();
    auto header = ui::make<ui::View>(QRectF(0, 0, W, 40));
    header->setBackgroundColor(Qt::white);
    auto mark = ui::make<ui::View>(QRectF(20, 12, 7, 25));
    mark->setBackgroundColor(kAccent);
    header->addSubview(mark);
    auto label = ui::make<ui::Label>(QRectF(37, 13, 70, 25));
    label->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextColor(Qt::black);
    label->setFont(ui::systemFont(17));
    label->setText(QStringLiteral("栏目推荐"));
    header->addSubview(label);
    auto line = ui::make<ui::View>(QRectF(0, 0.5, W, 0.5));
    line->setBackgroundColor(Qt::lightGray);
    header->addSubview(line);
    return header;
}

// The radio panel's frames by screen width: artwork, previous, start, next, equaliser.
struct PanelFrames {
    QRectF artwork, previous, start, next, gif;
};

PanelFrames panelFrames() {
    const double W = screenW();
    const double Hs = playerHeight();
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
    const double H = screenH();
    if (W == 320) {
        if (H == 568) return 2;
        return column == 0 ? 0 : 1;
    }
    if (W == 375 || W == 414) return 3;
    return -1;
}

}  // namespace

// The paging area's delegate: only the pager's scrolls reach the page's switching.
class WatchTVViewController::PagerDelegate : public ui::ScrollViewDelegate {
  public:
    explicit PagerDelegate(WatchTVViewController& page) : page_(page) {}
    void scrollViewDidEndDecelerating(ui::ScrollView&) override { page_.pagerStopped(); }
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override {
        if (!willDecelerate) page_.pagerStopped();
    }

  private:
    WatchTVViewController& page_;
};

bool WatchTVViewController::isTVPage() {
    return tvPageFlag();
}
const QString& WatchTVViewController::networkKind() {
    return networkKindValue();
}

WatchTVViewController::WatchTVViewController(PlayerMaker makePlayer)
    : makePlayer_(std::move(makePlayer)) {
    setTitle(QStringLiteral("看电视"));
    if (!makePlayer_) {
        makePlayer_ = [](const QRectF& frame, const QString& type) {
            return std::make_shared<components::KRVideoPlayerController>(frame, type);
        };
    }
}

WatchTVViewController::~WatchTVViewController() {
    cancelTimer();
    if (heartbeatTask_) heartbeatTask_->cancel();
}

// Building -------------------------------------------------------------------------------------

void WatchTVViewController::viewDidLoad() {
    const double W = screenW();
    const double H = screenH();
    const double Hs = playerHeight();
    view()->setBackgroundColor(Qt::white);

    mainView_ = ui::make<ui::ScrollView>(QRectF(0, 64, W, H - 64));
    mainView_->setBackgroundColor(Qt::transparent);
    mainView_->bounces = false;
    mainView_->pagingEnabled = true;
    mainView_->showsHorizontalScrollIndicator = false;
    mainView_->showsVerticalScrollIndicator = false;
    mainView_->scrollsToTop = false;
    mainView_->setContentSize(QSizeF(2 * W, 0));
    mainView_->setAccessibilityIdentifier(QStringLiteral("watchTVPager"));
    pagerDelegate_ = std::make_shared<PagerDelegate>(*this);
    mainView_->setDelegate(pagerDelegate_);
    view()->addSubview(mainView_);

    tvPageFlag() = true;
    checkNetworkChange();

    auto& center = foundation::NotificationCenter::defaultCenter();
    namespace names = common::notifications;
    const auto on = [this, &center](const QString& name,
                                    std::function<void(const foundation::Notification&)> block) {
        lifetime_ += center.observe(name, std::move(block));
    };
    on(names::kHideBarAndButton, [this](const foundation::Notification&) { hideBarAndButton(); });
    on(names::kPauseKDS, [this](const foundation::Notification&) { pauseKDS(); });
    on(names::kStartTimer, [this](const foundation::Notification&) { startTimer(); });
    on(names::kCancelTimer, [this](const foundation::Notification&) { cancelTimer(); });
    on(names::kResetToken, [this](const foundation::Notification&) { resetToken(); });

    startView_ = ui::make<ui::ImageView>(QRectF(0, 0, W, Hs));
    startView_->setBackgroundColor(Qt::transparent);
    startView_->setUserInteractionEnabled(true);
    startView_->setContentMode(ui::ContentMode::ScaleToFill);
    startView_->setClipsToBounds(true);
    mainView_->addSubview(startView_);
    playButton_ = ui::make<ui::Button>(QRectF(0, 0, 60, 60));
    playButton_->setImage(QStringLiteral("zov_wm_play"));
    playButton_->setAccessibilityIdentifier(QStringLiteral("tvPlay"));
    playButton_->addTarget([this](ui::Control&) { playVideo(); }, ui::Control::TouchUpInside);
    startView_->addSubview(playButton_);
    applyStartPicture();

    // The TV player: made now, shown by the first play.
    currentIndex_v_ = kNothingChosen;
    videoController_ = makePlayer_(QRectF(0, 0, W, Hs), QStringLiteral("detail"));
    videoController_->view()->setAlpha(0);
    const std::weak_ptr<ui::ViewController> weakPage = shared_from_this();
    videoController_->setDimissCompleteBlock([this, weakPage] {
        if (weakPage.expired()) return;
        cancelTimer();
        videoController_->view()->setAlpha(0);
        videoController_->stop();
        videoController_->view()->removeFromSuperview();
    });
    videoController_->setPlaybackFailedBlock([this, weakPage](const av::MoviePlayerError&) {
        if (!weakPage.expired()) tvPlaybackFailed();
    });

    buildRadio();
    initSegment();

    tableView1_ = ui::make<ui::TableView>(QRectF(0, Hs, W, H - Hs - 114));
    tableView2_ = ui::make<ui::TableView>(QRectF(W, Hs, W, H - Hs - 114));
    const auto self = std::static_pointer_cast<WatchTVViewController>(shared_from_this());
    for (const auto& table : {tableView1_, tableView2_}) {
        table->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
        table->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
        table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
        table->scrollsToTop = false;
        table->showsVerticalScrollIndicator = false;
        mainView_->addSubview(table);
    }
    tableView1_->setAccessibilityIdentifier(QStringLiteral("tvList"));
    tableView2_->setAccessibilityIdentifier(QStringLiteral("radioList"));

    getInfo();

    on(av::kAudioSessionInterruptionNotification, [this](const foundation::Notification& n) {
        handleAudioSessionInterruption(n.userInfo.value(QStringLiteral("state")).toUInt(),
                                       n.userInfo.value(QStringLiteral("type")).toUInt());
    });
    on(av::kAudioSessionRouteChangeNotification, [this](const foundation::Notification& n) {
        routeChangeReceived(n.userInfo.value(QStringLiteral("reason")).toUInt());
    });
}

void WatchTVViewController::initSegment() {
    segment_ = ui::make<ui::SegmentedControl>(
        QStringList{QStringLiteral("看电视      "), QStringLiteral("听广播")});
    segment_->setTintColor(kAccent);
    segment_->setFont(ui::systemFont(17));
    segment_->setTitleColor(common::kInactiveTitle);
    segment_->setIndicatorInset(1);
    segment_->setBackgroundColor(Qt::transparent);
    segment_->layer().borderWidth = 0.5;
    segment_->layer().borderColor = kAccent;
    const QSizeF size = segment_->sizeThatFits(QSizeF());
    segment_->setFrame(QRectF(0, 0, size.width(), size.height()));
    segment_->layer().cornerRadius = size.height() / 2;
    segment_->setSelectedSegmentIndex(0);
    segment_->setAccessibilityIdentifier(QStringLiteral("watchTVSegment"));
    segment_->addTarget([this](ui::Control&) { segmentSelected(segment_->selectedSegmentIndex()); },
                        ui::Control::ValueChanged);
    navigationItem().titleView = segment_;
}

void WatchTVViewController::applyStartPicture() {
    const auto record = foundation::UserDefaults::standard().dictionaryForKey(kBackgroundRecord);
    const QString status =
        record ? foundation::readString(*record, QStringLiteral("status")) : QString();
    usesAlternativeBackgrounds_ = !status.isEmpty() && foundation::integerValue(status) != 0;
    const double W = screenW();
    const double Hs = playerHeight();
    const QString base = W == 320   ? QStringLiteral("zov_bg_640")
                         : W == 375 ? QStringLiteral("zov_bg_750")
                                    : QStringLiteral("zov_bg_818");
    startView_->setImageNamed(usesAlternativeBackgrounds_ ? base + QStringLiteral("_1") : base);
    if (!usesAlternativeBackgrounds_) {
        playButton_->setFrame(QRectF((W - 60) / 2, (Hs - 60) / 2, 60, 60));
    } else if (W == 320) {
        playButton_->setFrame(QRectF(6, Hs - 69, 60, 60));
    } else if (W == 375) {
        playButton_->setFrame(QRectF(18, Hs - 70, 60, 60));
    } else {
        playButton_->setFrame(QRectF(25, Hs - 75, 60, 60));
    }
}

void WatchTVViewController::buildRadio() {
    const double W = screenW();
    const double Hs = playerHeight();
    audioController_ = makePlayer_(QRectF(0, 0, W, Hs), QStringLiteral("detail_a"));
    audioController_->setContentURL(radioStreamURL(
        common::AppConfig::shared().string(QStringLiteral("radioStreamHost")), radioStations()[0]));
    audioController_->view()->setAlpha(0);
    const std::weak_ptr<ui::ViewController> weakPage = shared_from_this();
    audioController_->setDimissCompleteBlock([this, weakPage] {
        if (weakPage.expired()) return;
        audioController_->view()->setAlpha(0);
        audioController_->stop();
        stoppedLook();
        audioController_->view()->removeFromSuperview();
    });

    const PanelFrames frames = panelFrames();
    AudioView_ = ui::make<ui::View>(QRectF(W, 0, W, Hs));
    AudioView_->setBackgroundColor(Qt::white);
    mainView_->addSubview(AudioView_);
    AudioImage_ = ui::make<ui::ImageView>(frames.artwork);
    AudioImage_->setImageNamed(QStringLiteral("audioplayer"));
    AudioView_->addSubview(AudioImage_);
    const auto button = [this](const QRectF& frame, const QString& normal,
                               const QString& highlighted, const QString& id,
                               std::function<void()> action) {
        auto b = ui::make<ui::Button>(frame);
        b->setBackgroundColor(Qt::transparent);
        b->setImage(normal);
        if (!highlighted.isEmpty()) b->setImage(highlighted, ui::Control::Highlighted);
        b->setAccessibilityIdentifier(id);
        b->addTarget([action = std::move(action)](ui::Control&) { action(); },
                     ui::Control::TouchUpInside);
        AudioView_->addSubview(b);
        return b;
    };
    previousButton_ = button(frames.previous, QStringLiteral("previousButton_a"),
                             QStringLiteral("previousButton_b"), QStringLiteral("radioPrevious"),
                             [this] { previous(); });
    startButton_ = button(frames.start, QStringLiteral("audioPlayButton"), {},
                          QStringLiteral("radioStart"), [this] { audioStart(); });
    nextButton_ =
        button(frames.next, QStringLiteral("nextButton_a"), QStringLiteral("nextButton_b"),
               QStringLiteral("radioNext"), [this] { next(); });
    gifView_ = ui::make<ui::ImageView>(frames.gif);
    gifView_->setBackgroundColor(Qt::transparent);
    auto frames2 = ui::namedGifFrames(QStringLiteral("audioGif.gif"));
    if (!frames2.empty()) gifView_->setImage(frames2.front());
    gifView_->setAnimationImages(std::move(frames2));
    gifView_->setAnimationDuration(1.0);
    gifView_->setHidden(true);
    AudioView_->addSubview(gifView_);
    currentIndex_ = kNothingChosen;

    // Remote-control events reach this page while it lives.
    av::RemoteControl::shared().setReceiver(
        observerToken_, [this](int subtype) { remoteControlReceived(subtype); });
}

// Page switching --------------------------------------------------------------------------------

void WatchTVViewController::segmentSelected(int index) {
    showPage(index);
    mainView_->setContentOffset(QPointF(index == 1 ? screenW() : 0, 0), false);
}

void WatchTVViewController::pagerStopped() {
    // Also after a swipe that comes to rest without decelerating, so that the segment, the page
    // flag and the page shown never disagree.
    const int page = static_cast<int>(mainView_->contentOffset().x() / mainView_->bounds().width());
    showPage(page >= 1 ? 1 : 0);
    segment_->setSelectedSegmentIndex(page >= 1 ? 1 : 0);
}

void WatchTVViewController::showPage(int page) {
    if (page >= 1) {
        cancelTimer();
        videoController_->pause();
        videoController_->view()->setAlpha(0);
        stoppedLook();
        audioController_->pause();
        tvPageFlag() = false;
        tableView2_->setContentOffset(QPointF(0, 0), true);
    } else {
        videoController_->view()->setAlpha(1);
        videoController_->setBottomBarHidden(false);
        audioController_->pause();
        applyStartPicture();
        stoppedLook();
        tvPageFlag() = true;
        tableView1_->setContentOffset(QPointF(0, 0), true);
    }
}

void WatchTVViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    pauseKDS();
}

void WatchTVViewController::pauseKDS() {
    if (!videoController_) return;
    videoController_->pause();
    audioController_->pause();
    stoppedLook();
    cancelTimer();
}

void WatchTVViewController::hideBarAndButton() {
    if (videoController_) mainView_->addSubview(videoController_->view());
}

// Lists -------------------------------------------------------------------------------------------

int WatchTVViewController::numberOfRowsInSection(ui::TableView& table, int section) {
    if (section == 1) return 1;
    return &table == tableView1_.get() ? 1 : kRadioStationCount;
}

std::optional<double> WatchTVViewController::heightForRowAtIndexPath(ui::TableView& table,
                                                                     const ui::IndexPath& path) {
    if (path.section == 1) return 240;
    return &table == tableView1_.get() ? 445 : 70;
}

std::optional<double> WatchTVViewController::heightForHeaderInSection(ui::TableView&, int section) {
    return section == 1 ? 40 : 0;
}

std::shared_ptr<ui::View> WatchTVViewController::viewForHeaderInSection(ui::TableView&, int) {
    return recommendHeader();
}

std::shared_ptr<ui::TableViewCell> WatchTVViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    const bool tv = &table == tableView1_.get();
    const auto self = std::static_pointer_cast<WatchTVViewController>(shared_from_this());
    if (path.section == 1) {
        const foundation::Array& list = tv ? Recommend_Video_ : Recommend_Audio_;
        auto cell = std::dynamic_pointer_cast<RecommendTableViewCell>(
            table.dequeueReusableCellWithIdentifier(kRecommendCell));
        if (cell) {
            cell->updateData(list);
        } else {
            cell = ui::make<RecommendTableViewCell>(list, kRecommendCell);
        }
        cell->delegate = std::shared_ptr<RecommendTableViewCellDelegate>(self, this);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        return cell;
    }
    if (tv) {
        auto cell = std::dynamic_pointer_cast<LiveTableViewCell>(
            table.dequeueReusableCellWithIdentifier(kLiveCell));
        if (!cell) {
            cell = ui::make<LiveTableViewCell>();
            const std::weak_ptr<ui::ViewController> weak = shared_from_this();
            for (const auto& button : cell->buttons) {
                const int tag = button->tag();
                button->addTarget(
                    [this, weak, tag](ui::Control&) {
                        if (!weak.expired()) changeChannel(tag);
                    },
                    ui::Control::TouchUpInside);
            }
        }
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        markChannelButtons(cell.get());
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<LiveAudioTableViewCell>(
        table.dequeueReusableCellWithIdentifier(kStationCell));
    if (!cell) cell = ui::make<LiveAudioTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    const RadioStation& station = radioStations()[static_cast<std::size_t>(path.row)];
    cell->audioName->setText(station.name);
    cell->headerImage->setImageNamed(QStringLiteral("header_") + station.artworkKey);
    cell->setAccessibilityIdentifier(QStringLiteral("station%1").arg(path.row));
    setTablewCellSelected(path.row == currentIndex_, *cell);
    return cell;
}

void WatchTVViewController::markChannelButtons(ui::View* cell) {
    auto* grid = dynamic_cast<LiveTableViewCell*>(cell);
    if (!grid) return;
    for (const auto& button : grid->buttons) {
        const LiveChannel& channel = liveChannels()[static_cast<std::size_t>(button->tag())];
        const QString letter =
            button->tag() == currentIndex_v_ ? QStringLiteral("B") : QStringLiteral("A");
        button->setImage(QStringLiteral("zov_kds_") + channel.iconKey + letter);
    }
}

void WatchTVViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                    const ui::IndexPath& path) {
    if (&table == tableView2_.get() && path.section == 0) selectStation(path.row);
}

void WatchTVViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != tableView1_.get() && &scrollView != tableView2_.get()) return;
    const double y = scrollView.contentOffset().y();
    if (y < 0) return;
    scrollView.setContentInset(ui::EdgeInsets{-std::min(y, kHeaderInsetLimit), 0, 0, 0});
}

void WatchTVViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {}
void WatchTVViewController::scrollViewDidEndDragging(ui::ScrollView&, bool) {}

// Recommended columns
// ------------------------------------------------------------------------------

void WatchTVViewController::getInfo() {
    loadRecommend(QStringLiteral("video/recommend"), true);
    loadRecommend(QStringLiteral("radio/recommend"), false);
}

void WatchTVViewController::loadRecommend(const QString& path, bool video) {
    const auto self = std::static_pointer_cast<WatchTVViewController>(shared_from_this());
    common::ApiRequest(foundation::HttpMethod::Get, path)
        .failureForm(common::FailureForm::LogOnly)
        .onSuccess([self, video](const QVariant& data, const Dict&) {
            const foundation::Array list = data.toList();
            (video ? self->Recommend_Video_ : self->Recommend_Audio_) = list;
            if (!list.isEmpty()) {
                foundation::UserDefaults::standard().setObject(list,
                                                               video ? kSavedVideo : kSavedAudio);
                for (const QVariant& item : list) {
                    const QString img = foundation::readString(item.toMap(), QStringLiteral("img"));
                    if (!img.isEmpty()) ui::ImageCache::shared().preload(img);
                }
            }
            (video ? self->tableView1_ : self->tableView2_)->reloadData();
        })
        .onRefused([](const QVariant&, const Dict&) {})
        .send();
}

void WatchTVViewController::showMaterial(int, const Dict& column) {
    if (isTVPage()) {
        common::Router::instance().videoPreview(column, QStringLiteral("video"));
    } else {
        common::Router::instance().audioPreview(column, QStringLiteral("more"));
    }
}

// Network watch
// -------------------------------------------------------------------------------------

void WatchTVViewController::checkNetworkChange() {
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        foundation::kReachabilityChangedNotification,
        [this](const foundation::Notification&) { reachabilityChanged(); });
}

void WatchTVViewController::reachabilityChanged() {
    switch (foundation::Reachability::status()) {
        case foundation::Reachability::Status::WiFi:
            networkKindValue() = kWifi;
            break;
        case foundation::Reachability::Status::Cellular:
            networkKindValue() = kCellularNet;
            break;
        case foundation::Reachability::Status::NotReachable: {
            networkKindValue() = kNoNet;
            // Stored copies replace the lists only where one was stored: a filled grid is not
            // emptied by a lost network.
            const auto& defaults = foundation::UserDefaults::standard();
            if (const auto saved = defaults.arrayForKey(kSavedVideo)) Recommend_Video_ = *saved;
            if (const auto saved = defaults.arrayForKey(kSavedAudio)) Recommend_Audio_ = *saved;
            if (tableView1_) tableView1_->reloadData();
            if (tableView2_) tableView2_->reloadData();
            break;
        }
        case foundation::Reachability::Status::Unknown:
            break;
    }
}

// Live TV
// -------------------------------------------------------------------------------------------

QString WatchTVViewController::expiryNow() {
    const auto seconds = static_cast<qint64>(std::floor(foundation::RunLoop::main().now()));
    return QString::number(seconds + kStreamExpirySeconds);
}

void WatchTVViewController::signRow(int index, const QString& expiry, const QString& deviceId) {
    const LiveChannel& channel = liveChannelForIndex(index);
    const auto& config = common::AppConfig::shared();
    token_ = streamToken(config.string(QStringLiteral("tvStreamSalt")), channel.streamKey, expiry,
                         deviceId);
    videoController_->setContentURL(signedStreamURL(config.string(QStringLiteral("tvStreamHost")),
                                                    channel.streamKey, token_, deviceId, expiry,
                                                    random32()));
}

void WatchTVViewController::resetToken() {
    if (!videoController_) return;
    foundation::logLine(QStringLiteral("resetToken"));
    signRow(currentIndex_v_, expiryNow(), device::DeviceInfo::vendorIdentifier());
}

void WatchTVViewController::showTVPlayer() {
    const auto view = videoController_->view();
    mainView_->addSubview(view);
    startView_->setHidden(false);
    ui::Animation::animate(0.3, [view] { view->setAlpha(1); });
}

void WatchTVViewController::showCellularNotice() {
    ui::Window* window = ui::Window::keyWindow();
    if (!window) return;
    auto overlay =
        ui::ProgressOverlay::showOn(*window, ui::ProgressOverlay::Mode::Image, kCellular, true);
    overlay->image = ui::namedImage(QStringLiteral("zov_tower"));
    overlay->hide(true, 2.5);
}

void WatchTVViewController::playVideo() {
    if (networkKind() == kNoNet) {
        common::Toast::showText(kCannotPlay);
        return;
    }
    if (currentIndex_v_ == kNothingChosen) currentIndex_v_ = 0;
    if (const auto cell = tableView1_->cellForRowAtIndexPath({0, 0}))
        markChannelButtons(cell.get());
    if (!isTVPage()) return;
    resetToken();
    if (networkKind() == kCellularNet) {
        showCellularNotice();
    }
    // The player's play action stops and starts the heartbeat itself: one restart, one beat.
    showTVPlayer();
    videoController_->playButtonClick();
}

void WatchTVViewController::changeChannel(int tag) {
    if (networkKind() == kNoNet) {
        common::Toast::showText(kCannotPlay);
        return;
    }
    const QString expiry = expiryNow();
    const QString deviceId = device::DeviceInfo::vendorIdentifier();
    // The channel grid is reachable only on the TV page; a tap there never chooses a station.
    if (!isTVPage()) return;
    currentIndex_v_ = tag;
    if (networkKind() == kCellularNet) {
        showCellularNotice();
    }
    audioController_->stop();
    stoppedLook();
    audioController_->view()->setAlpha(0);
    if (tag >= 0 && tag < kLiveChannelCount) {
        signRow(tag, expiry, deviceId);
        if (const auto cell = tableView1_->cellForRowAtIndexPath({0, 0}))
            markChannelButtons(cell.get());
    }
    showTVPlayer();
    videoController_->playButtonClick();
}

void WatchTVViewController::tvPlaybackFailed() {
    // The player gave the stream up after its tries: the start picture comes back, the
    // heartbeat stops, and the user is told.
    cancelTimer();
    videoController_->view()->setAlpha(0);
    videoController_->view()->removeFromSuperview();
    common::Toast::showText(kCannotPlay);
}

void WatchTVViewController::heartBit() {
    const QString t =
        QString::number(static_cast<qint64>(std::floor(foundation::RunLoop::main().now())));
    const auto e = encipheredHeartbeatReport(heartbeatReport(random32(), token_, t, random32()));
    if (!e) return;
    const auto& config = common::AppConfig::shared();
    foundation::HttpRequest request;
    request.url = heartbeatURL(config.string(QStringLiteral("tvStreamHost")),
                               static_cast<int>(config.integer(QStringLiteral("heartbeatPort"))),
                               *e, t, random32())
                      .toString(QUrl::FullyEncoded);
    request.timeout = kHeartbeatInterval;
    ++heartbeatsSent_;
    // The answer is logged, never the report or the address that carries the token.
    heartbeatTask_ = foundation::HttpClient::send(
        request,
        [](const foundation::HttpResponse& response) {
            const QString answer = QString::fromUtf8(response.body.left(64));
            foundation::logLine(
                QStringLiteral("heartBit %1")
                    .arg(answer == QStringLiteral("error") ? answer : QStringLiteral("ok")));
        },
        [](const foundation::HttpError&) {});
}

void WatchTVViewController::startTimer() {
    if (!videoController_) return;
    foundation::logLine(QStringLiteral("startTimer"));
    connectTimer_.start(kHeartbeatInterval, /*repeats=*/true, [this] { heartBit(); });
    heartBit();
}

void WatchTVViewController::cancelTimer() {
    if (connectTimer_.isActive()) foundation::logLine(QStringLiteral("cancelTimer"));
    connectTimer_.stop();
}

// Radio
// ------------------------------------------------------------------------------------------------

void WatchTVViewController::playingLook() {
    startButton_->setSelected(true);
    startButton_->setImage(QStringLiteral("audioStopButton"));
    gifView_->setHidden(false);
    gifView_->startAnimating();
    av::RemoteControl::shared().setPlaying(true);
}

void WatchTVViewController::stoppedLook() {
    if (!startButton_) return;
    startButton_->setSelected(false);
    startButton_->setImage(QStringLiteral("audioPlayButton"));
    gifView_->stopAnimating();
    gifView_->setHidden(true);
    av::RemoteControl::shared().setPlaying(false);
}

void WatchTVViewController::prepareAudioOutput() {
    av::AudioSession::setActive(true);
    av::AudioSession::setCategory(QStringLiteral("playback"));
    av::RemoteControl::shared().beginReceivingRemoteControlEvents();
    av::RemoteControl::shared().setReceiver(
        observerToken_, [this](int subtype) { remoteControlReceived(subtype); });
}

void WatchTVViewController::configNowPlayingInfoCenter() {
    if (currentIndex_ < 0 || currentIndex_ >= kRadioStationCount) {
        av::RemoteControl::shared().setNowPlayingInfo({});
        return;
    }
    const RadioStation& station = radioStations()[static_cast<std::size_t>(currentIndex_)];
    Dict info{{av::kNowPlayingTitle, QStringLiteral("正在播放：") + station.name}};
    const QImage artwork = ui::namedImage(station.artworkKey);
    if (!artwork.isNull()) info.insert(av::kNowPlayingArtwork, artwork);
    av::RemoteControl::shared().setNowPlayingInfo(info);
}

void WatchTVViewController::activeAudioSession() {
    QString error;
    if (av::AudioSession::setActive(true, &error)) {
        foundation::logLine(QStringLiteral("audiosession actived"));
    } else {
        foundation::logLine(QStringLiteral("audiosession active failed, error: %1").arg(error));
    }
}

void WatchTVViewController::stopTV() {
    cancelTimer();
    videoController_->stop();
    videoController_->view()->setAlpha(0);
}

void WatchTVViewController::playStation(int index) {
    currentIndex_ = index;
    configNowPlayingInfoCenter();
    audioController_->setContentURL(
        radioStreamURL(common::AppConfig::shared().string(QStringLiteral("radioStreamHost")),
                       radioStations()[static_cast<std::size_t>(index)]));
    audioController_->play();
    activeAudioSession();
}

void WatchTVViewController::scrollStationList(int index, int column) {
    const int threshold = scrollThreshold(column);
    if (threshold < 0) return;
    if (index > threshold) {
        tableView2_->selectRowAtIndexPath(ui::IndexPath{0, index}, true,
                                          ui::TableView::ScrollPosition::Bottom);
    } else {
        tableView2_->setContentOffset(QPointF(0, 0), true);
    }
}

void WatchTVViewController::audioStart() {
    if (startButton_->isSelected()) {
        stoppedLook();
        audioController_->pause();
        return;
    }
    playingLook();
    prepareAudioOutput();
    if (currentIndex_ == kNothingChosen) currentIndex_ = 0;
    configNowPlayingInfoCenter();
    audioController_->play();
    activeAudioSession();
    tableView2_->reloadData();
    scrollStationList(currentIndex_, 2);
    tableView2_->reloadData();
}

void WatchTVViewController::selectStation(int row) {
    if (row < 0 || row >= kRadioStationCount) return;
    playingLook();
    prepareAudioOutput();
    stopTV();
    playStation(row);
    tableView2_->reloadData();
}

void WatchTVViewController::next() {
    playingLook();
    prepareAudioOutput();
    stopTV();
    const int index = currentIndex_ + 1;
    if (index < kRadioStationCount) {
        playStation(index);
        scrollStationList(index, 0);
    } else {
        playStation(0);
        tableView2_->setContentOffset(QPointF(0, 0), true);
    }
    tableView2_->reloadData();
}

void WatchTVViewController::previous() {
    playingLook();
    prepareAudioOutput();
    // Every station choice stops the TV, the wrap too: TV and radio never play at once.
    stopTV();
    if (currentIndex_ == kNothingChosen || currentIndex_ == 0) {
        playStation(kRadioStationCount - 1);
        tableView2_->selectRowAtIndexPath(ui::IndexPath{0, kRadioStationCount - 1}, true,
                                          ui::TableView::ScrollPosition::Bottom);
    } else {
        playStation(currentIndex_ - 1);
        scrollStationList(currentIndex_, 1);
    }
    tableView2_->reloadData();
}

void WatchTVViewController::remoteControlReceived(int subtype) {
    const bool playing = startButton_->isSelected();
    switch (subtype) {
        case av::kRemoteControlPlay:
        case av::kRemoteControlTogglePlayPause:
            if (subtype == av::kRemoteControlTogglePlayPause && playing) {
                audioController_->pause();
                stoppedLook();
                break;
            }
            // A remote play acts on the station the lock screen shows, never on a stale one:
            // with nothing chosen it is station 0, and the TV stops first.
            stopTV();
            if (currentIndex_ == kNothingChosen) {
                currentIndex_ = 0;
                configNowPlayingInfoCenter();
                tableView2_->reloadData();
            }
            audioController_->play();
            activeAudioSession();
            playingLook();
            break;
        case av::kRemoteControlPause:
        case av::kRemoteControlStop:
            audioController_->pause();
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

void WatchTVViewController::handleAudioSessionInterruption(unsigned state, unsigned type) {
    if (state == 1) {
        foundation::logLine(QStringLiteral("pause the playing audio"));
        audioController_->pause();
        stoppedLook();
    } else if (state == 0) {
        foundation::logLine(QStringLiteral("interrupt end"));
        if (type == av::kInterruptionShouldResume && av::AudioSession::setActive(true)) {
            foundation::logLine(QStringLiteral("resume the paused audio"));
        }
    }
}

void WatchTVViewController::routeChangeReceived(unsigned reason) {
    if (av::AudioSession::isHeadsetPluggedIn() || reason != av::kRouteChangeOldDeviceUnavailable)
        return;
    foundation::logLine(QStringLiteral("routeChangeNotificationReceived"));
    audioController_->pause();
    stoppedLook();
}

}  // namespace media
