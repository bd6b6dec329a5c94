/*
 * Keeps the poster, play button and embedded player of an article's video in step with the page
 * that hosts them. build() has to come first, because layPoster() and play() use player_ without
 * testing it. layPoster() can then run as often as the header is laid out, and each run with a
 * living host replaces the poster and its button and passes the new pair to the player. A tap on
 * the button leads to play(), which reads the network kind anew before it hands the record's URL
 * to the player. The host is held weakly, so laying the poster and playing do nothing once it is
 * gone.
 */
#include "news/ArticleVideo.h"

#include "common/Guard.h"
#include "common/NetworkKind.h"
#include "common/Toast.h"
#include "components/EmbeddedPlayer.h"
#include "news/ArticleStyle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace news {

using foundation::readString;

namespace {

constexpr double kPlayButtonSide = 80;
constexpr double kCellularNoticeSeconds = 2.5;

}  // namespace

ArticleVideo::ArticleVideo(std::weak_ptr<ArticleVideoHost> host) : host_(std::move(host)) {}

ArticleVideo::~ArticleVideo() = default;

bool ArticleVideo::acceptsAnswers() const {
    const auto host = host_.lock();
    return host && host->acceptsAnswers();
}

void ArticleVideo::build() {
    const double width = ui::Screen::main().width();
    // The player goes over the header's poster, which the header lays (again) later.
    // The article's player closes when its video ended; after full screen the page puts it back.
    using components::EmbeddedPlayer;
    // The frame has the same size formula as the poster in layPoster(), 300 by 225 on a screen 320
    // wide, and the two must change together or the player no longer covers the poster. No view is
    // given yet, since the poster does not exist until layPoster() supplies it through
    // setHolder().
    player_ = std::make_shared<EmbeddedPlayer>(
        EmbeddedPlayer::Options{.player = EmbeddedPlayer::placedPlayer(
                                    50, components::KRVideoPlayerController::AtEnd::Closes),
                                .frame = QRectF(0, 0, width - 20, (width - 20) * 0.75),
                                .fadeIn = true,
                                .failureNotice = false,
                                .overStatusBar = false},
        std::weak_ptr<ui::View>());
    player_->make();
    checkNetwork();
}

void ArticleVideo::layPoster(double top) {
    const auto host = host_.lock();
    if (!host) return;
    const foundation::Dict& record = host->record();
    // The old views leave the page before their pointers are reset, because these pointers are the
    // only means this class has of finding them again.
    removePoster();
    poster_.reset();
    playButton_.reset();
    if (!readString(record, QStringLiteral("video")).isEmpty()) {
        const double width = ui::Screen::main().width();
        poster_ = ui::make<ui::ImageView>(QRectF(10, top, width - 20, (width - 20) * 0.75));
        poster_->setContentMode(ui::ContentMode::ScaleAspectFill);
        poster_->setClipsToBounds(true);
        poster_->setUserInteractionEnabled(true);
        ui::loadInto(
            poster_, readString(record, QStringLiteral("poster")),
            ui::namedImage(QStringLiteral("zov_pic_slide")),
            common::guard(poster_.get(),
                          [](ui::ImageView& view, const QImage& image) { view.setImage(image); }),
            common::guard(poster_.get(), [](ui::ImageView& view, const QImage& image,
                                            bool fromCache, const QString&) {
                // A cached picture appears at once and a null one leaves the alpha alone; only a
                // newly fetched picture starts from clear.
                if (image.isNull() || fromCache) return;
                view.setAlpha(0);
                ui::Animation::animate(kImageFadeSeconds,
                                       [shown = common::strongOf(&view)] { shown->setAlpha(1); });
            }));
        const QSizeF posterSize = poster_->frame().size();
        // The button is centred in the poster's own coordinates: in a poster of 300 by 225 it sits
        // at x = 110 and y = 72.5.
        playButton_ = ui::make<ui::Button>(QRectF((posterSize.width() - kPlayButtonSide) / 2,
                                                  (posterSize.height() - kPlayButtonSide) / 2,
                                                  kPlayButtonSide, kPlayButtonSide));
        playButton_->setImage(QStringLiteral("play_button"));
        playButton_->setBackgroundColor(QColor());
        playButton_->addTarget(
            common::guard(this, [](ArticleVideo& video, ui::Control&) { video.play(); }),
            ui::Control::TouchUpInside);
        poster_->addSubview(playButton_);
    }
    // This also runs for a record without a video. Both pointers are null then, so the player is
    // not left with the views of an earlier layout.
    player_->setHolder(poster_, playButton_);
}

void ArticleVideo::showPoster(ui::View& view) const {
    if (poster_) view.addSubview(poster_);
}

void ArticleVideo::removePoster() {
    if (poster_) poster_->removeFromSuperview();
    if (playButton_) playButton_->removeFromSuperview();
}

void ArticleVideo::play() {
    const auto host = host_.lock();
    if (!host) return;
    // The refresh must precede networkKind(), which only returns the stored value; otherwise the
    // choice below would rest on an older reading.
    checkNetwork();
    const QString network = networkKind();
    if (network == common::kNoNet) {
        common::Toast::showText(QStringLiteral("无法播放，请检测网络"));
        return;
    }
    // Cellular only adds a notice and falls through to the play. Kinds other than these two play
    // without a message.
    if (network == common::kCellularNet) {
        common::Toast::showText(QStringLiteral("您处于移动蜂窝网络"), kCellularNoticeSeconds);
    }
    // A page that was left once dropped its player; it makes a new one.
    player_->play(QUrl(readString(host->record(), QStringLiteral("video"))));
}

void ArticleVideo::pageLeaving(bool covered) {
    // Leaving a page whose video was never started ends here, as there is no controller to pause
    // or drop.
    if (!player_ || !player_->controller()) return;
    if (covered) {
        player_->pause();
    } else {
        player_->drop();
    }
}

void ArticleVideo::checkNetwork() {
    // The platform reports no changes of its own; the kind is read now and again before a play.
    common::updateNetworkKind(common::classNetworkKind<ArticleVideo>());
}

std::shared_ptr<components::KRVideoPlayerController> ArticleVideo::controller() const {
    return player_ ? player_->controller() : nullptr;
}

QString ArticleVideo::networkKind() {
    return common::classNetworkKind<ArticleVideo>();
}

// Clears the stored value itself, not a copy, so every ArticleVideo sees an empty kind until the
// next checkNetwork().
void ArticleVideo::resetNetworkKind() {
    common::classNetworkKind<ArticleVideo>().clear();
}

}  // namespace news
