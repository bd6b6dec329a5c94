#include "live/LiveDetailViewController.h"

#include "common/Guard.h"
#include "common/Helper.h"
#include "common/MJChiBaoZiHeader.h"
#include "common/RowPicture.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "components/KRVideoPlayerController.h"
#include "live/LiveRecords.h"
#include "live/LiveStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <QLinearGradient>
#include <QPainter>

namespace live {

using foundation::Dict;
using foundation::readString;

namespace {

/// The network state that every live-event page shares.
QString& sharedNetworkState() {
    static QString state;
    return state;
}

/// The lower half of the header: clear at its top, black at 0.3 from 30 % of its height down.
class HeaderShade : public ui::View {
  public:
    using ui::View::View;
    void draw(QPainter& painter, const QRectF& rect) override {
        (void)rect;
        QLinearGradient gradient(bounds().topLeft(), bounds().bottomLeft());
        gradient.setColorAt(0, Qt::transparent);
        gradient.setColorAt(0.3, kHeaderShade);
        gradient.setColorAt(1, kHeaderShade);
        painter.fillRect(bounds(), gradient);
    }
    UI_CLASS_NAME(HeaderShade)
};

std::shared_ptr<ui::Button> headerButton(const QString& image, const QRectF& frame,
                                         const QString& identifier) {
    auto button = ui::make<ui::Button>(frame);
    button->setImage(image);
    button->setAccessibilityIdentifier(identifier);
    return button;
}

}  // namespace

LiveDetailViewController::LiveDetailViewController(const QString& liveID, const QString& imageURL,
                                                   const Dict& shareData)
    : liveID_(liveID), imageURL_(imageURL), recevicedDataDic_(shareData) {}

LiveDetailViewController::~LiveDetailViewController() = default;

QString LiveDetailViewController::networkState() {
    return sharedNetworkState();
}

void LiveDetailViewController::setNetworkStateForTesting(const QString& state) {
    sharedNetworkState() = state;
}

// --- Life ----------------------------------------------------------------------------------------

void LiveDetailViewController::viewDidLoad() {
    requestDeviceAccess();
    initTable();
    loadNewData(QString());
    initPlayer();
    observeUploads();
    observeMovieFinish();
    refreshDelegate();
    checkNetworkChange();
}

void LiveDetailViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    ui::KeyboardManager::shared().setEnabled(false);
    ui::KeyboardManager::shared().setEnableAutoToolbar(false);
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    // Back on screen, nothing the page presented is up any more (the short-video recorder closed
    // without a clip says nothing else).
    isPhotoSelect_ = false;
    refreshDelegate();
    // Back from a page it presented, or from a page pushed over it: a reader's timeline goes on
    // refreshing.
    if (autoRefreshPeriod_ > 0 && !timer_) startAutoRefresh();
}

void LiveDetailViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    if (ui::Window* window = ui::Window::keyWindow())
        window->setWindowLevel(ui::kWindowLevelNormal);
    if (!isPhotoSelect_) {
        stopAutoRefresh();
        ui::KeyboardManager::shared().setEnabled(true);
        ui::KeyboardManager::shared().setEnableAutoToolbar(true);
    }
    if (isHasLive_ && videoController_) {
        videoController_->pause();
        ui::Animation::animate(common::kFadeDuration, [this] {
            playButton_->setAlpha(1);
            videoController_->view()->setAlpha(0);
        });
    }
    if (isVoicePlaying(currentIndex_)) stopVoice();
}

void LiveDetailViewController::back() {
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// --- Building the page ---------------------------------------------------------------------------

void LiveDetailViewController::initTable() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const double V = W * 9 / 16;
    isDetail_ = true;
    view()->setBackgroundColor(common::kPageBackground);
    buildHeader(W, V);

    const std::shared_ptr<LiveDetailViewController> self = common::strongOf(this);
    const auto makeTable = [&](const QRectF& frame, const QString& identifier) {
        auto table = ui::make<ui::TableView>(frame);
        table->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
        table->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
        table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
        table->showsVerticalScrollIndicator = false;
        table->setAccessibilityIdentifier(identifier);
        // Section headers lie under the card that starts above each row.
        table->setClipsToBounds(true);
        view()->addSubview(table);
        const std::weak_ptr<LiveDetailViewController> weak = self;
        table->setRefreshHeader(std::make_shared<common::MJChiBaoZiHeader>([weak] {
            if (const auto page = weak.lock()) page->loadNewData(QStringLiteral("freshdata"));
        }));
        table->setRefreshFooter(std::make_shared<ui::RefreshFooter>([weak] {
            if (const auto page = weak.lock()) page->loadMoreData();
        }));
        return table;
    };
    tableView_detail_ =
        makeTable(QRectF(0, V + 40, W, H - (V + 40) - 44), QStringLiteral("live.timeline"));
    // A long event opens at the cost of its first rows: the others are measured as they come
    // near, or in the turns after.
    tableView_detail_->estimatedRowHeight = kEstimatedEntryHeight;
    tableView_comm_ =
        makeTable(QRectF(0, V + 40, W, H - (V + 40) - 35), QStringLiteral("live.comments"));
    tableView_comm_->setHidden(true);

    // The player of live streams, shown over the header once a stream plays.
    videoController_ = components::KRVideoPlayerController::create(QRectF(0, 0, W, V),
                                                                   QStringLiteral("liveDetail"));
    videoController_->view()->setAlpha(0);
    const std::weak_ptr<LiveDetailViewController> weak = self;
    videoController_->setDimissCompleteBlock([weak] {
        const auto page = weak.lock();
        if (!page) return;
        ui::Animation::animate(common::kFadeDuration, [page] {
            page->playButton_->setAlpha(1);
            page->videoController_->view()->setAlpha(0);
        });
        page->videoController_->stop();
        page->videoController_->view()->removeFromSuperview();
    });
    videoController_->setShrinkScreenCompleteBlock([weak] {
        const auto page = weak.lock();
        if (!page) return;
        page->headerImageView_->addSubview(page->videoController_->view());
        if (ui::Window* window = ui::Window::keyWindow())
            window->setWindowLevel(ui::kWindowLevelStatusBar);
    });
    headerImageView_->insertSubviewAbove(videoController_->view(), playButton_.get());

    const QRectF tipsFrame((W - 140) / 2, (H - 140 - 64 - (V + 40)) / 2, 140, 140);
    tipsView1_ = ui::make<ui::ImageView>(tipsFrame);
    tipsView1_->setAlpha(0);
    tableView_detail_->addSubview(tipsView1_);
    tipsView2_ = ui::make<ui::ImageView>(tipsFrame);
    tipsView2_->setAlpha(0);
    tableView_comm_->addSubview(tipsView2_);

    // The tabs, with an orange stripe under the selected title.
    segmentedControl_ =
        ui::make<ui::SegmentedControl>(QStringList{QStringLiteral("直播"), QStringLiteral("评论")});
    segmentedControl_->setFrame(QRectF(0, V, W, 40));
    segmentedControl_->setBackgroundColor(common::kPageBackground);
    segmentedControl_->layer().borderWidth = 0;
    segmentedControl_->setTitleColor(kInactiveTitle);
    segmentedControl_->setSelectedTitleColor(kAccentOrange);
    segmentedControl_->setTintColor(common::kPageBackground);
    segmentedControl_->setFont(common::bodyFont());
    segmentedControl_->setImage(ui::namedImage(QStringLiteral("live_livelogo_a")),
                                ui::namedImage(QStringLiteral("live_livelogo_b")), 0);
    segmentedControl_->setImage(ui::namedImage(QStringLiteral("live_commentlogo_a")),
                                ui::namedImage(QStringLiteral("live_commentlogo_b")), 1);
    segmentedControl_->setSelectedSegmentIndex(0);
    segmentedControl_->setAccessibilityIdentifier(QStringLiteral("live.tabs"));
    segmentIndicator_ = ui::make<ui::View>(tabStripe(0));
    segmentIndicator_->setBackgroundColor(kAccentOrange);
    segmentedControl_->addSubview(segmentIndicator_);
    segmentedControl_->addTarget(
        [weak](ui::Control& control) {
            if (const auto page = weak.lock())
                page->selectTab(static_cast<ui::SegmentedControl&>(control).selectedSegmentIndex());
        },
        ui::Control::ValueChanged);
    view()->addSubview(segmentedControl_);

    tipsLabel_ = ui::make<ui::Label>(QRectF((W - 200) / 2, V + 50, 200, 30));
    tipsLabel_->setText(QStringLiteral("↑上面有新消息哦"));
    tipsLabel_->setFont(common::bodyFont());
    tipsLabel_->setTextColor(Qt::white);
    tipsLabel_->setTextAlignment(Qt::AlignCenter);
    tipsLabel_->setBackgroundColor(kNewMessageTip);
    tipsLabel_->layer().cornerRadius = 15;
    tipsLabel_->setClipsToBounds(true);
    tipsLabel_->setHidden(true);
    tipsLabel_->setUserInteractionEnabled(true);
    tipsLabel_->setAccessibilityIdentifier(QStringLiteral("live.newMessages"));
    auto tipButton = ui::make<ui::Button>(QRectF(0, 0, 200, 30));
    tipButton->addTarget(
        [weak](ui::Control&) {
            if (const auto page = weak.lock()) page->newMessageScrollToTop();
        },
        ui::Control::TouchUpInside);
    tipsLabel_->addSubview(tipButton);

    view()->addSubview(headerImageView_);
    view()->addSubview(tipsLabel_);

    overView_ = ui::make<ui::View>(QRectF(0, 0, W, H));
    overView_->setBackgroundColor(kKeyboardOverlay);
    overView_->setUserInteractionEnabled(true);
    overView_->setAlpha(0);
    overView_->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (const auto page = weak.lock()) page->dismissKeyBoard();
        }));
    view()->addSubview(overView_);
}

void LiveDetailViewController::buildHeader(double W, double V) {
    headerImageView_ = ui::make<ui::ImageView>(QRectF(0, 0, W, V));
    headerImageView_->setUserInteractionEnabled(true);
    headerImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    headerImageView_->setClipsToBounds(true);
    headerImageView_->setAccessibilityIdentifier(QStringLiteral("live.header"));
    common::setRowPicture(headerImageView_, imageURL_, QStringLiteral("zov_pic_slide"));

    headerImageView_->addSubview(ui::make<HeaderShade>(QRectF(0, V / 2, W, V / 2)));

    titleLab_ = ui::make<ui::Label>(QRectF(10, V - 55, W - 20, 21));
    titleLab_->setFont(eventTitleFont());
    titleLab_->setTextColor(kOverCoverText);
    titleLab_->setNumberOfLines(2);
    titleLab_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    titleLab_->setText(readString(recevicedDataDic_, QStringLiteral("title")));
    headerImageView_->addSubview(titleLab_);

    participateImageView_ = ui::make<ui::ImageView>(QRectF(12, V - 21, 7, 8));
    participateImageView_->setImageNamed(QStringLiteral("zov_live_everybody"));
    headerImageView_->addSubview(participateImageView_);
    participate_ = ui::make<ui::Label>(QRectF(22, V - 28, W - 22, 21));
    participate_->setFont(common::captionFont());
    participate_->setTextColor(Qt::white);
    participate_->setText(QStringLiteral("直播员：%1").arg(displayName(recevicedDataDic_)));
    headerImageView_->addSubview(participate_);

    const std::weak_ptr<LiveDetailViewController> weak = common::weakOf(this);
    playButton_ = ui::make<ui::Button>(QRectF((W - 80) / 2, (V - 80) / 2, 80, 80));
    playButton_->setImage(QStringLiteral("play_button"));
    playButton_->setAlpha(0);
    playButton_->setAccessibilityIdentifier(QStringLiteral("live.play"));
    playButton_->addTarget(
        [weak](ui::Control&) {
            if (const auto page = weak.lock()) page->playVideo();
        },
        ui::Control::TouchUpInside);
    headerImageView_->addSubview(playButton_);

    backButton_ = headerButton(QStringLiteral("zov_zb_back1"), QRectF(20, 25, 32, 32),
                               QStringLiteral("live.back"));
    backButton_->addTarget(
        [weak](ui::Control&) {
            if (const auto page = weak.lock()) page->back();
        },
        ui::Control::TouchUpInside);
    shareButton_ = headerButton(QStringLiteral("zov_zb_fenxiang1"), QRectF(W - 52, 25, 32, 32),
                                QStringLiteral("live.share"));
    shareButton_->addTarget(
        [weak](ui::Control&) {
            if (const auto page = weak.lock()) page->share();
        },
        ui::Control::TouchUpInside);
    reportButton_ = headerButton(QStringLiteral("zov_zb_jubao1"), QRectF(W - 92, 25, 32, 32),
                                 QStringLiteral("live.report"));
    reportButton_->addTarget(
        [weak](ui::Control&) {
            if (const auto page = weak.lock()) page->report();
        },
        ui::Control::TouchUpInside);
    headerImageView_->addSubview(backButton_);
    headerImageView_->addSubview(shareButton_);
    headerImageView_->addSubview(reportButton_);
}

// --- Tabs and posting rights ---------------------------------------------------------------------

QRectF LiveDetailViewController::tabStripe(int index) const {
    const QRectF title = segmentedControl_->titleRect(index);
    return {title.left(), 38, title.width(), 2};
}

void LiveDetailViewController::selectTab(int index) {
    segmentIndicator_->setFrame(tabStripe(index));
    if (index == 1) {
        isDetail_ = false;
        tipsLabel_->setHidden(true);
        tableView_comm_->setBackgroundColor(kCommentBackground);
        view()->setBackgroundColor(kCommentBackground);
        showCommentEmptyState();
        if (addMediaView_) addMediaView_->setHidden(true);
        if (addCommView_) addCommView_->setHidden(false);
        tableView_detail_->setHidden(true);
        tableView_comm_->setHidden(false);
        tableView_comm_->reloadData();
    } else {
        isDetail_ = true;
        tableView_detail_->setBackgroundColor(common::kPageBackground);
        view()->setBackgroundColor(common::kPageBackground);
        if (!dataArray_.isEmpty()) {
            tipsView1_->setAlpha(0);
        } else {
            tipsView1_->setImageNamed(timelineEmptyImage());
            tipsView1_->setAlpha(isHasLive_ ? 0 : 1);
        }
        if (addMediaView_) addMediaView_->setHidden(false);
        if (addCommView_) addCommView_->setHidden(true);
        tableView_detail_->setHidden(false);
        tableView_comm_->setHidden(true);
        tableView_detail_->reloadData();
    }
    setKeyboard();
}

bool LiveDetailViewController::mayPostEntries(const Dict& user, const Dict& event) {
    const QString id = readString(user, QStringLiteral("id"));
    if (id.isEmpty()) return false;
    const qint64 role = foundation::readInteger(user, QStringLiteral("role"));
    return role == 2 || (role == 1 && isOwnedBy(event, id));
}

void LiveDetailViewController::setKeyboard() {
    if (!isDetail_) return;
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const double V = W * 9 / 16;
    const double R = W / 742 * 83;
    const Dict user = foundation::UserDefaults::standard()
                          .dictionaryForKey(common::kUserInfoKey)
                          .value_or(Dict{});
    if (mayPostEntries(user, dataDic_)) {
        if (addMediaView_) addMediaView_->setFrame(QRectF(0, H - R, W, R));
        tableView_detail_->setFrame(QRectF(0, V + 40, W, H - (V + 40) - R));
    } else {
        if (addMediaView_) addMediaView_->setFrame(QRectF(0, H, W, R));
        tableView_detail_->setFrame(QRectF(0, V + 40, W, H - (V + 40)));
    }
}

QString LiveDetailViewController::timelineEmptyImage() const {
    const Dict user = foundation::UserDefaults::standard()
                          .dictionaryForKey(common::kUserInfoKey)
                          .value_or(Dict{});
    return isOwnedBy(dataDic_, readString(user, QStringLiteral("id")))
               ? QStringLiteral("zov_none_pleaselive")
               : QStringLiteral("zov_none_nolive");
}

// --- Network and streams -------------------------------------------------------------------------

void LiveDetailViewController::checkNetworkChange() {
    const std::weak_ptr<LiveDetailViewController> weak = common::weakOf(this);
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        foundation::kReachabilityChangedNotification, [weak](const foundation::Notification&) {
            if (const auto page = weak.lock()) page->reachabilityChanged();
        });
}

void LiveDetailViewController::reachabilityChanged() {
    switch (foundation::Reachability::status()) {
        case foundation::Reachability::Status::WiFi:
            sharedNetworkState() = QStringLiteral("wifinet");
            break;
        case foundation::Reachability::Status::Cellular:
            sharedNetworkState() = QStringLiteral("3gnet");
            break;
        case foundation::Reachability::Status::NotReachable:
            sharedNetworkState() = QStringLiteral("nonet");
            break;
        case foundation::Reachability::Status::Unknown:
            break;
    }
}

void LiveDetailViewController::playVideo() {
    const QString state = sharedNetworkState();
    if (state == QStringLiteral("nonet")) {
        common::Toast::showText(QStringLiteral("无法播放，请检测网络"));
        return;
    }
    if (state == QStringLiteral("3gnet")) {
        auto alert = std::make_shared<ui::AlertView>(
            QStringLiteral("您正在使用移动网络"), QStringLiteral("继续观看会耗费您的流量"),
            std::weak_ptr<ui::AlertViewDelegate>(common::strongOf(this)), QStringLiteral("取消"),
            std::vector<QString>{QStringLiteral("继续观看")});
        alert->setTag(kCellularAlertTag);
        alert->show();
        return;
    }
    startStream();
}

void LiveDetailViewController::playLiveVideo(int index) {
    if (sharedNetworkState() == QStringLiteral("nonet")) {
        common::Toast::showText(QStringLiteral("无法播放，请检测网络"));
        return;
    }
    if (index < 0 || index >= liveDataArray_.size()) return;
    videoController_->setContentURL(
        QUrl(readString(liveDataArray_.at(index).toMap(), QStringLiteral("video"))));
    playVideo();
}

void LiveDetailViewController::startStream() {
    if (ui::Window* window = ui::Window::keyWindow())
        window->setWindowLevel(ui::kWindowLevelStatusBar);
    headerImageView_->addSubview(videoController_->view());
    videoController_->playButtonClick();
    ui::Animation::animate(common::kFadeDuration, [this] {
        playButton_->setAlpha(0);
        videoController_->view()->setAlpha(1);
    });
}

void LiveDetailViewController::newMessageScrollToTop() {
    tableView_detail_->setContentOffset(QPointF(0, stripHeight_), true);
}

void LiveDetailViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    currentScrollSize_ = scrollView.contentOffset().y();
    if (currentScrollSize_ < kTipHideOffset) tipsLabel_->setHidden(true);
}

}  // namespace live
