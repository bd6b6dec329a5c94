/*
 * Shows a programme video from the data it was opened with, then fills in the rest when the server
 * answers. viewDidLoad builds the player holder, the poster and the labels, sets the first address
 * and sends the request; showDetail then replaces the stored data and adds the action bar and the
 * suggestions. The flag isShowPhoto_ links navigation to playback: viewWillDisappear reads it to
 * choose between pausing and dropping the player, so it has to be set before a push or pop starts.
 * playVideo rebuilds a dropped player from the stored data.
 */
#include "media/VideoPreviewViewController.h"

#include "media/MediaStyle.h"
#include "media/ProgrammeSupport.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/NetworkKind.h"
#include "common/NotificationNames.h"
#include "common/Router.h"
#include "common/RowPicture.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

#include <QDateTime>
#include <QTimeZone>

namespace media {

using foundation::Dict;
using foundation::readString;

namespace {

const QString kPosterPlaceholder = QStringLiteral("zov_pic_slide");
const QString kTilePlaceholder = QStringLiteral("zov_wm_140");

}  // namespace

// A missing "dateline" reads as 0, which is the start of 1970: in a zone eight hours ahead of UTC
// the line begins "1970-01-01 08:00".
QString videoDateLine(const Dict& detail) {
    // The calendar year: the week-based year would date the last days of December a year late.
    const qint64 seconds =
        static_cast<qint32>(detail.value(QStringLiteral("dateline")).toLongLong());
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::systemTimeZone());
    return QStringLiteral("%1 %2").arg(time.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                       readString(detail, QStringLiteral("copyfrom")));
}

VideoPreviewViewController::VideoPreviewViewController(const Dict& data, OnBack onBack)
    : dataDic_(data), onBack_(onBack) {}

VideoPreviewViewController::~VideoPreviewViewController() = default;

// The page must already be owned by a shared_ptr, so this cannot be used from the constructor.
std::shared_ptr<VideoPreviewViewController> VideoPreviewViewController::self() {
    return std::static_pointer_cast<VideoPreviewViewController>(shared_from_this());
}

// The value is kept per class, not per page: each video page that loads or plays updates the same
// one.
QString VideoPreviewViewController::networkKind() {
    return common::classNetworkKind<VideoPreviewViewController>();
}

// --- Building ------------------------------------------------------------------------------------

void VideoPreviewViewController::viewDidLoad() {
    view()->setBackgroundColor(kPageBackground);
    common::updateNetworkKind(common::classNetworkKind<VideoPreviewViewController>());
    const double W = screenW();
    const double H = ui::Screen::main().height();
    // Starts 20 below the top and ends 44 above the bottom: on a height of 667 it is 603 tall and
    // stops at 623.
    backgroundView_ = ui::make<ui::ScrollView>(QRectF(0, 20, W, H - 64));
    backgroundView_->setBackgroundColor(kPageBackground);
    // Scrolled content stays below the status bar's strip.
    backgroundView_->setClipsToBounds(true);
    backgroundView_->setAccessibilityIdentifier(QStringLiteral("video.content"));
    using components::EmbeddedPlayer;
    // Must exist before initStartView, which ends by making the player and setting its address.
    // The frame is the poster's own rectangle, so the picture plays where the poster was.
    player_ = std::make_shared<EmbeddedPlayer>(
        EmbeddedPlayer::Options{
            .player = EmbeddedPlayer::postingPlayer(common::notifications::kVideoEnd,
                                                    common::notifications::kBottomBarHider),
            .frame = QRectF(0, 0, W, posterHeight()),
            .fadeIn = true,
            .failureNotice = true,
            .overStatusBar = false},
        backgroundView_);
    initStartView();
    view()->addSubview(backgroundView_);
}

void VideoPreviewViewController::initStartView() {
    const double W = screenW();
    const double P = posterHeight();
    startView_ = makePoster(QRectF(0, 0, W, P), readString(dataDic_, QStringLiteral("thumb")),
                            QStringLiteral("video.play"),
                            common::guard(this, [](VideoPreviewViewController& page, ui::Control&) {
                                page.playVideo();
                            }));
    backgroundView_->addSubview(startView_);

    // The fixed parts stack below the poster height P: title to P + 60, date to P + 90, grey band
    // to P + 100, then the section heading.
    titleLabel_ = makeLabel(QRectF(10, P + 10, W - 20, 50), common::largeFont(true), kDarkText, 2);
    titleLabel_->setText(readString(dataDic_, QStringLiteral("title")));
    titleLabel_->setAccessibilityIdentifier(QStringLiteral("video.title"));
    backgroundView_->addSubview(titleLabel_);
    dateLabel_ =
        makeLabel(QRectF(10, P + 60, W - 20, 30), common::bodyFont(), common::kFaintText, 1);
    // Stays empty until showDetail, since the date comes only from the server's answer.
    dateLabel_->setAccessibilityIdentifier(QStringLiteral("video.date"));
    backgroundView_->addSubview(dateLabel_);
    auto separator = ui::make<ui::View>(QRectF(0, P + 90, W, 10));
    separator->setBackgroundColor(common::kListBackground);
    backgroundView_->addSubview(separator);
    addSectionTitle(*backgroundView_, P + 110, P + 110, QStringLiteral("栏目推荐"));
    // Kept in a field because the suggestions are placed later, when the answer arrives, and
    // measure their rows from here.
    headerBottom_ = P + 135;

    // The player gets the address from the opening data first, so the video can start without
    // waiting for the answer. The request goes last because its handler writes to the views and
    // the player set up above.
    initVideoPlayer();
    requestDetail();
}

void VideoPreviewViewController::initVideoPlayer() {
    player_->make();
    const QString url = readString(dataDic_, QStringLiteral("fileurl"));
    // Without an address the player is still made, and showDetail supplies the address later.
    if (!url.isEmpty()) player_->controller()->setContentURL(QUrl(url));
}

void VideoPreviewViewController::requestDetail() {
    // After a failure the page keeps its opening data and has neither action bar nor suggestions,
    // as only showDetail adds them.
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("video"))
        .param(QStringLiteral("id"), readString(dataDic_, QStringLiteral("id")))
        .param(QStringLiteral("catid"), readString(dataDic_, QStringLiteral("catid")))
        .failureForm(common::FailureForm::LogOnly)
        .onSuccess(common::guard(this, [](VideoPreviewViewController& page, const QVariant& data,
                                          const Dict&) { page.showDetail(data.toMap()); }))
        .send();
}

void VideoPreviewViewController::showDetail(const Dict& detail) {
    dateLabel_->setText(videoDateLine(detail));
    // Stored before the bar is built, which takes its data from here; a player made again later
    // also reads its address from this copy.
    dataDic_ = detail;
    common::setRowPicture(startView_, readString(detail, QStringLiteral("thumb")),
                          kPosterPlaceholder);
    titleLabel_->setText(readString(detail, QStringLiteral("title")));
    // There is no controller if the page was left before the answer came. Nothing is lost then,
    // because playVideo makes a new one from the data stored above.
    if (const auto& controller = player_->controller())
        controller->setContentURL(QUrl(readString(detail, QStringLiteral("fileurl"))));
    initBottomView();
    tuijianArray_ = foundation::readArray(detail, QStringLiteral("suggests"));
    showSuggestions();
}

void VideoPreviewViewController::showSuggestions() {
    const double W = screenW();
    // Two columns with 20 at each side and between them: width 375 gives tiles of 157.5 at x 20
    // and 197.5.
    const double w = (W - 60) / 2;
    const double h = W == 320 ? 74 : W == 414 ? 100 : 90;
    // Offset of the second row, which has to clear the first row's date line ending at 10 + h +
    // 60. Width 320 ends at 144 with the next row at 150, width 375 at 160 with 170, and width 414
    // at 170 with 170.
    const double R = W == 320 ? 150 : 170;
    const double B = headerBottom_;
    const int count = std::min<int>(static_cast<int>(tuijianArray_.size()), 4);
    double bottom = 0;
    for (int i = 0; i < count; ++i) {
        const Dict item = tuijianArray_[i].toMap();
        const double x = i % 2 == 0 ? 20 : w + 40;
        const double y = i < 2 ? B + 10 : B + R;
        auto image = ui::make<ui::ImageView>(QRectF(x, y, w, h));
        image->setBackgroundColor(Qt::transparent);
        image->setContentMode(ui::ContentMode::ScaleAspectFill);
        image->setClipsToBounds(true);
        image->setUserInteractionEnabled(true);
        image->setAccessibilityIdentifier(QStringLiteral("video.suggest%1").arg(i));
        common::setRowPicture(image, readString(item, QStringLiteral("thumb")), kTilePlaceholder);
        // The tap carries only the index; showTuiJian looks the entry up in tuijianArray_ when it
        // happens.
        image->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
            common::guard(this, [i](VideoPreviewViewController& page, ui::GestureRecognizer&) {
                page.showTuiJian(i);
            })));
        backgroundView_->addSubview(image);
        auto title = makeLabel(QRectF(x, y + h + 5, w, 35), common::smallFont(), kDarkText, 2);
        title->setText(readString(item, QStringLiteral("title")));
        backgroundView_->addSubview(title);
        auto date =
            makeLabel(QRectF(x, y + h + 40, w, 20), common::detailFont(), common::kFaintText, 1);
        date->setText(readString(item, QStringLiteral("date")));
        backgroundView_->addSubview(date);
        // With three tiles at width 375 the last date ends at B + 320, so the content becomes B +
        // 330 high; with one tile it is B + 170.
        bottom = std::max(bottom, y + h + 60);
    }
    // The content reaches the last tile's date line, whatever the number of tiles.
    if (count > 0) backgroundView_->setContentSize(QSizeF(W, bottom + 10));
}

void VideoPreviewViewController::initBottomView() {
    // One bar for the life of the page: a further call keeps the existing bar.
    if (actionBar_) return;
    components::ArticleActionBarOptions options = programmeBarOptions();
    options.idPrefix = QStringLiteral("video");
    options.commentKind = common::notifications::CommentCount::Video;
    options.shareFor = videoShareFor;
    actionBar_ = addProgrammeBar(self(), self(), std::move(options), dataDic_);
}

// --- Playing -------------------------------------------------------------------------------------

void VideoPreviewViewController::playVideo() {
    // A player dropped when the page left comes back with the programme's medium.
    if (!player_->controller()) initVideoPlayer();
    checkNetworkBeforePlaying(common::classNetworkKind<VideoPreviewViewController>());
    player_->play();
}

void VideoPreviewViewController::showTuiJian(int index) {
    if (index < 0 || index >= static_cast<int>(tuijianArray_.size())) return;
    // Set before the push, so that viewWillDisappear only pauses and the video can go on when the
    // user returns.
    isShowPhoto_ = true;
    common::Router::instance().push(
        std::make_shared<VideoPreviewViewController>(tuijianArray_[index].toMap(), OnBack::Pause));
}

// --- Life cycle and the bar ----------------------------------------------------------------------

void VideoPreviewViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    // Cleared on each return, otherwise a later departure would pause the player instead of
    // dropping it.
    isShowPhoto_ = false;
}

void VideoPreviewViewController::viewWillDisappear(bool animated) {
    if (isShowPhoto_) {
        player_->pause();
    } else {
        player_->drop();
    }
    ViewController::viewWillDisappear(animated);
}

void VideoPreviewViewController::back() {
    // Decided before the pop, whose viewWillDisappear reads it. With OnBack::Release this also
    // overrides a true value left by barWillCoverPage.
    isShowPhoto_ = onBack_ == OnBack::Pause;
    if (ui::NavigationController* navigation = navigationController())
        (void)navigation->popViewControllerAnimated(true);
}

void VideoPreviewViewController::sharePopupChanged(components::SharePopupState state) {
    using components::SharePopupState;
    // Page and bar ignore touches while the card is open and take them again as soon as it starts
    // closing; other states change nothing.
    if (state == SharePopupState::Open || state == SharePopupState::Closing) {
        const bool inert = state == SharePopupState::Open;
        backgroundView_->setUserInteractionEnabled(!inert);
        if (actionBar_) actionBar_->view()->setUserInteractionEnabled(!inert);
    }
    // The card no longer covers the page, so leaving from now on drops the player.
    if (state == SharePopupState::Closing) isShowPhoto_ = false;
}

}  // namespace media
