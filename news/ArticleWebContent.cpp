/*
 * Drives a page's web view from the loading overlay through the header and body to picture taps
 * and followed links. build() creates the views and must precede showBody(), which loads the HTML;
 * the delegate calls do the rest. Until the first load finishes, each start lays the header above
 * the body, except on a Url page. That finish measures an article's body, collects the pictures
 * and sets isFirst_, after which a new start turns an article into a plain page. Scripts can let
 * other events run, so the methods that use them hold the host and this object meanwhile.
 */
#include "news/ArticleWebContent.h"

#include "common/AppConfig.h"
#include "common/Guard.h"
#include "common/WebBridge.h"
#include "components/ArticleActionBar.h"
#include "news/ArticleStyle.h"
#include "news/NewsDetailViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextLayout.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace news {

using foundation::Dict;
using foundation::readString;

namespace {

constexpr int kLoadingFrames = 18;
constexpr double kLoadingCycleSeconds = 2.0;
// At 2 seconds a cycle this lasts over 11 hours, so in practice the animation runs until
// teardown() stops it.
constexpr int kLoadingRepeats = 20000;
constexpr double kProgressHeight = 2;
// The header's elements below the title of height h: the source line at h + 30, the poster at
// h + 60 (from the header's top); the body starts this gap below the last of them.
constexpr double kTitleTop = 20;
constexpr double kSourceLineTop = 30;
constexpr double kSourceLineHeight = 21;
constexpr double kPosterTop = 60;
constexpr double kHeaderGap = 10;

// The script that lists the sources of the body's pictures, "src;src;...".
const QString kPictureListScript = QStringLiteral(
    "var imgArray = document.getElementsByTagName('img'); var imgstr = ''; function f(){ for(var i "
    "= 0; "
    "i < imgArray.length; i++){ imgstr += imgArray[i].src;imgstr += ';';} return imgstr;} f();");

// The bottom of the body's last element in the document.
const QString kLastLineScript = QStringLiteral(
    "(function(){ var last = document.body.lastElementChild;"
    " return last ? last.getBoundingClientRect().bottom + window.scrollY : 0; })()");

// The picture under a document point (y = 0 at the document's top, wherever the page is scrolled
// to): its source and its number among the pictures with a source, as JSON; "" when no picture
// is there.
QString tappedPictureScript(const QPointF& documentPoint) {
    // Bounding rectangles are relative to the visible part of the page, so the scroll offsets are
    // added to reach document coordinates. The right and bottom edges are excluded, so a point on
    // the border of two adjoining pictures matches only one. The counter n skips pictures without
    // a source, just as pictureSources() drops empty entries, which lets the index be used in
    // imageSources_.
    return QStringLiteral(
               "(function(x, y){ var all = document.getElementsByTagName('img'), n = 0;"
               " for (var i = 0; i < all.length; i++) { var e = all[i]; if (!e.src) continue;"
               " var r = e.getBoundingClientRect(), top = r.top + window.scrollY, left = r.left + "
               "window.scrollX;"
               " if (x >= left && x < left + r.width && y >= top && y < top + r.height)"
               " return JSON.stringify({src: e.src, index: n}); n++; }"
               " return ''; })(%1, %2)")
        .arg(documentPoint.x())
        .arg(documentPoint.y());
}

}  // namespace

HeaderMetrics headerMetrics(const QString& title, bool hasVideo, double screenWidth) {
    // The wrapping width must equal that of titleLabel_ in addHeader(); otherwise the title could
    // take more lines than were measured.
    const ui::TextLayout layout(title, articleTitleFont(), screenWidth - 30, 0,
                                ui::LineBreakMode::WordWrap);
    HeaderMetrics metrics;
    metrics.titleHeight = layout.size().height();
    // The header ends a gap below its last element, the source line or the poster, so that the
    // body's first line is never under either, however many lines the title takes.
    const double h = metrics.titleHeight;
    // For a title 24 high on a screen 320 wide, the bottom is 24 + 30 + 21 = 75 without a video
    // and 24 + 60 + 225 = 309 with one. The gap makes the header 85 or 319 high.
    const double bottom = hasVideo ? h + kPosterTop + (screenWidth - 20) * 0.75
                                   : h + kSourceLineTop + kSourceLineHeight;
    // Rounded up, so that the whole-number height never cuts into the gap: 85.5 becomes 86.
    metrics.headerHeight = static_cast<int>(std::ceil(bottom + kHeaderGap));
    return metrics;
}

QString sourceLine(const Dict& data) {
    const QString date = readString(data, QStringLiteral("date"));
    const QString copyfrom = readString(data, QStringLiteral("copyfrom"));
    // Both values go in with one arg() call, so a percent sign and digit inside the date are not
    // taken for the second placeholder.
    return QStringLiteral("%1  %2").arg(date,
                                        copyfrom.isEmpty() ? QStringLiteral("Zovelle") : copyfrom);
}

ArticleWebContent::ArticleWebContent(std::weak_ptr<ArticleWebContentHost> host, DetailKind kind)
    : host_(std::move(host)), kind_(kind) {}

ArticleWebContent::~ArticleWebContent() = default;

bool ArticleWebContent::acceptsAnswers() const {
    const auto host = host_.lock();
    return host && host->acceptsAnswers();
}

// "a;b;" splits into "a", "b" and an empty part, which is dropped; an empty answer gives an empty
// list.
std::vector<QString> ArticleWebContent::pictureSources(const QString& scriptResult) {
    std::vector<QString> sources;
    for (const QString& part : scriptResult.split(u';')) {
        if (!part.isEmpty()) sources.push_back(part);
    }
    return sources;
}

void ArticleWebContent::build(ui::View& pageView) {
    const double width = ui::Screen::main().width();
    const double height = ui::Screen::main().height();
    auto strip = ui::make<ui::View>(QRectF(0, -20, width, 20));
    strip->setBackgroundColor(kBarBackground);
    pageView.addSubview(strip);

    webView_ = ui::make<ui::WebView>(QRectF(0, 20, width, height - 64));
    webView_->setBackgroundColor(QColor());
    // shared_from_this() needs an object already owned by a shared_ptr, so build() cannot be
    // called from the constructor.
    webView_->setDelegate(std::static_pointer_cast<ui::WebViewDelegate>(shared_from_this()));
    pageView.addSubview(webView_);

    // Pages see the application in the user agent.
    if (kind_ == DetailKind::Url || kind_ == DetailKind::OtherPage)
        common::addApplicationToUserAgent(*webView_);
    // Both calls add subviews to webView_, so it must exist by now. The progress strip is added
    // after the overlay and therefore lies above it while the page loads.
    initOverView();
    addProgress();
    // A tip-off gets its tap here because showBody() leaves out the frame and audio checks for
    // that kind.
    if (kind_ == DetailKind::BreakNews) addPictureTap();
}

void ArticleWebContent::showBody(const Dict& content) {
    if (kind_ != DetailKind::BreakNews) {
        const QString body = readString(content, QStringLiteral("content"));
        // Pictures inside an embedded frame cannot be told apart: no picture taps then.
        if (!body.contains(QStringLiteral("iframe"))) addPictureTap();
        // The flag is never reset, so after one body with audio handleSingleTap() ignores taps for
        // the rest of this object's life, even though the recognizer may be attached.
        if (body.contains(QStringLiteral("audio"))) isAudio_ = true;
    }
    QString html = readString(content, QStringLiteral("content"));
    // Removes paragraphs that hold only a line break, in exactly this spelling, so that they add
    // no blank height to the body.
    html.remove(QStringLiteral("<p><br/></p>"));
    // The base URL is what relative addresses in the body are resolved against.
    webView_->loadHTML(html, NewsDetailViewController::bodyBaseURL());
}

// Each member is tested first, so this may run before build() or more than once.
void ArticleWebContent::teardown() {
    if (gifImageView_) gifImageView_->stopAnimating();
    if (webView_) {
        webView_->stop();
        webView_->setDelegate({});
        if (singleTap_) webView_->removeGestureRecognizer(singleTap_.get());
        webView_->onProgress = nullptr;
    }
}

// --- Loading overlay and progress ----------------------------------------------------------------

void ArticleWebContent::initOverView() {
    const double width = ui::Screen::main().width();
    const double height = ui::Screen::main().height();
    overView_ = ui::make<ui::View>(QRectF(0, 20, width, height - 70));
    overView_->setBackgroundColor(common::kPageBackground);
    // On a screen of 320 by 568 the picture sits at x = 115 and y = 195.5 within the overlay.
    gifImageView_ = ui::make<ui::ImageView>(QRectF((width - 90) / 2, (height - 177) / 2, 90, 127));
    gifImageView_->setBackgroundColor(QColor());
    gifImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    gifImageView_->setClipsToBounds(true);
    std::vector<QImage> frames;
    for (int i = 1; i <= kLoadingFrames; ++i)
        frames.push_back(ui::namedImage(QStringLiteral("initimage_%1").arg(i)));
    gifImageView_->setAnimationImages(std::move(frames));
    gifImageView_->setAnimationDuration(kLoadingCycleSeconds);
    gifImageView_->setAnimationRepeatCount(kLoadingRepeats);
    gifImageView_->startAnimating();
    overView_->addSubview(gifImageView_);
    webView_->addSubview(overView_);
}

void ArticleWebContent::addProgress() {
    progressView_ = ui::make<ui::View>(QRectF(0, 0, ui::Screen::main().width(), kProgressHeight));
    progressView_->setUserInteractionEnabled(false);
    auto bar = ui::make<ui::View>(QRectF(0, 0, 0, kProgressHeight));
    bar->setBackgroundColor(kAccentOrange);
    // The bar is kept in no member: setProgress() finds it as the first subview of progressView_,
    // so nothing may be inserted before it.
    progressView_->addSubview(bar);
    webView_->addSubview(progressView_);
    webView_->onProgress = common::guard(
        this, [](ArticleWebContent& content, double progress) { content.setProgress(progress); });
}

void ArticleWebContent::setProgress(double progress) {
    if (!progressView_ || progressView_->subviews().empty()) return;
    const auto bar = progressView_->subviews().front();
    // The animations capture these shared pointers instead of this, so the views stay valid even
    // if the content object goes away before they end.
    const auto container = progressView_;
    // Values outside 0 to 1 are clamped: on a strip 320 wide, 0.5 gives 160 and 1.2 gives 320.
    const double width = progressView_->bounds().width() * std::clamp(progress, 0.0, 1.0);
    // An earlier load that reached the end left the strip clear, so it has to be made visible
    // again.
    container->setAlpha(1);
    ui::Animation::animate(0.1, [bar, width] {
        QRectF frame = bar->frame();
        frame.setWidth(width);
        bar->setFrame(frame);
    });
    if (progress >= 1.0) {
        // Gone once the page is there; the next load starts from nothing.
        ui::Animation::animate(
            0.27, 0.1, ui::Animation::CurveEaseInOut, [container] { container->setAlpha(0); },
            [bar](bool) {
                // The width goes back to zero only after the fade, when the shrinking bar can no
                // longer be seen.
                QRectF frame = bar->frame();
                frame.setWidth(0);
                bar->setFrame(frame);
            });
    }
}

// --- Web view delegate calls ---------------------------------------------------------------------

void ArticleWebContent::didStartLoad(ui::WebView&) {
    // The overlay is only made clear and stays in the web view, so later starts repeat the fade
    // without visible effect.
    if (overView_) {
        const auto overlay = overView_;
        ui::Animation::animate(kOverlayFadeSeconds, [overlay] { overlay->setAlpha(0); });
    }
    // isFirst_ is still false during the first load, so this branch builds the header, again for
    // each further start before a finish. Once it is true, a start means that a link was followed.
    if (!isFirst_) {
        if (kind_ != DetailKind::Url) addHeader();
        return;
    }
    // Only an article changes into a plain page; the other kinds keep their layout when a later
    // load starts.
    if (kind_ == DetailKind::Article) turnIntoPlainPage();
}

void ArticleWebContent::didFinishLoad(ui::WebView& webView) {
    // A Url page never gets past this line, so its isFirst_ stays false. For the other kinds,
    // finishes after the first are ignored and the picture list is not rebuilt.
    if (kind_ == DetailKind::Url || isFirst_) return;
    // The scripts below let other events run meanwhile: the page and its content stay.
    const auto host = host_.lock();
    if (!host) return;
    const auto hold = shared_from_this();
    if (kind_ == DetailKind::Article) {
        double height =
            webView.evaluateJavaScript(QStringLiteral("document.body.scrollHeight")).toDouble();
        // For a short document scrollHeight reports at least the height of the visible area, not
        // that of the text. A value below the screen height is therefore replaced by the size that
        // fits the content.
        if (ui::Screen::main().height() > height) height = fittingHeight();
        // The related list overlaps the body's bottom margin, never its last line.
        const double lastLine = webView.evaluateJavaScript(kLastLineScript).toDouble();
        height = std::max(height, lastLine + kRelatedOverlap);
        // Things may have changed while the scripts ran. Either the page has left, or another
        // finish was handled meanwhile and has already reported the height; going on would report
        // it twice.
        if (!acceptsAnswers() || isFirst_) return;
        host->bodyLaidOut(height);
    }
    buildPictureList();
    // Set last, so that a start arriving while the scripts run still counts as part of the first
    // load.
    isFirst_ = true;
}

// A failure changes no state: if the first load fails, the next start builds the header again and
// the next finish still counts as the first.
void ArticleWebContent::didFailLoad(ui::WebView&, const QString& error) {
    foundation::logFormat(QStringLiteral("didFailLoadWithError:%@"), {error});
}

// Gives 0 without a web view, which turnIntoPlainPage() takes as no usable height.
double ArticleWebContent::fittingHeight() {
    return webView_ ? webView_->sizeThatFits(QSizeF()).height() : 0;
}

// --- Header --------------------------------------------------------------------------------------

void ArticleWebContent::addHeader() {
    const auto host = host_.lock();
    if (!host) return;
    const Dict& record = host->record();
    const double width = ui::Screen::main().width();
    const auto& scrollView = webView_->scrollView();
    const bool hasVideo = !readString(record, QStringLiteral("video")).isEmpty();
    const HeaderMetrics metrics =
        headerMetrics(readString(record, QStringLiteral("title")), hasVideo, width);
    const double h = metrics.titleHeight;
    // Stored before the labels are made, because their frames are offset by it.
    headerHeight_ = metrics.headerHeight;

    // A start before the first finish builds the header again in the same place.
    if (titleLabel_) titleLabel_->removeFromSuperview();
    if (detail_) detail_->removeFromSuperview();

    // The body starts at y = 0, so the header lies at negative positions. With a title 24 high and
    // no video the header is 85 high: the title starts at -65 and the source line runs from -31 to
    // -10, which leaves the gap of 10 above the body.
    titleLabel_ = ui::make<ui::Label>(QRectF(15, kTitleTop - headerHeight_, width - 30, h));
    titleLabel_->setFont(articleTitleFont());
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    titleLabel_->setText(readString(record, QStringLiteral("title")));
    detail_ = ui::make<ui::Label>(
        QRectF(15, h + kSourceLineTop - headerHeight_, width - 30, kSourceLineHeight));
    detail_->setFont(sourceLineFont());
    detail_->setTextColor(kSourceLineText);
    detail_->setText(sourceLine(record));

    // The inset makes the negative area reachable by scrolling, and the offset then moves the view
    // to its top; without the offset the header could start out of sight.
    scrollView->setContentInset(ui::EdgeInsets{static_cast<double>(headerHeight_), 0, 0, 0});
    scrollView->setContentOffset(QPointF(0, -headerHeight_), false);
    scrollView->addSubview(titleLabel_);
    scrollView->addSubview(detail_);
    // The poster's top in the same coordinates: a title 24 high with a video on a screen 320 wide
    // gives 24 + 60 - 319 = -235, so a poster 225 high also ends at -10.
    host->headerLaidOut(h + kPosterTop - headerHeight_);
}

// --- The plain page after a followed link --------------------------------------------------------

void ArticleWebContent::turnIntoPlainPage() {
    const auto& scrollView = webView_->scrollView();
    const double height = fittingHeight();
    // Every later start of an article comes through here, but the header, inset and tap are taken
    // away and the host is told only once. The content size below is set each time.
    if (!followingLinks_) {
        followingLinks_ = true;
        scrollView->setContentInset(ui::EdgeInsets{});
        if (singleTap_) {
            singleTap_->setEnabled(false);
            webView_->removeGestureRecognizer(singleTap_.get());
        }
        if (titleLabel_) titleLabel_->removeFromSuperview();
        if (detail_) detail_->removeFromSuperview();
        headerHeight_ = 0;
        if (const auto host = host_.lock()) host->becamePlainPage();
    }
    // A height of 0 would leave nothing to scroll, so the size then stays as it was.
    if (height > 0) scrollView->setContentSize(QSizeF(ui::Screen::main().width(), height));
}

// --- Pictures ------------------------------------------------------------------------------------

void ArticleWebContent::addPictureTap() {
    // showBody() can run repeatedly and a tip-off already has its tap from build(); returning here
    // keeps one recognizer, so a tap is not handled twice.
    if (singleTap_) return;
    singleTap_ = std::make_shared<ui::TapGestureRecognizer>(
        common::guard(this, [](ArticleWebContent& content, ui::GestureRecognizer& recognizer) {
            if (!content.webView_ || recognizer.state() != ui::GestureRecognizer::State::Ended)
                return;
            // In the scroll view's content, where the body starts at y = 0 below the header.
            content.handleSingleTap(
                recognizer.locationInView(content.webView_->scrollView().get()));
        }));
    // Once the tap is recognised, the touch is cancelled in the web view, so the page does not act
    // on it as well.
    singleTap_->setCancelsTouchesInView(true);
    singleTap_->setDelegate(
        std::static_pointer_cast<ui::GestureRecognizerDelegate>(shared_from_this()));
    webView_->addGestureRecognizer(singleTap_);
}

// Both lists are rebuilt together in the same order, so one number stands for the same picture in
// either.
void ArticleWebContent::buildPictureList() {
    imagesArray_.clear();
    imageSources_ = pictureSources(webView_->evaluateJavaScript(kPictureListScript));
    for (const QString& source : imageSources_)
        imagesArray_.push_back(Dict{{QStringLiteral("img"), source}});
}

void ArticleWebContent::handleSingleTap(const QPointF& documentPoint) {
    // The list is empty until the first load has finished, so earlier taps end here without
    // running a script.
    if (isAudio_ || imageSources_.empty()) return;
    const DetailKind current = kind_;
    if (current != DetailKind::Article && current != DetailKind::BreakNews) return;
    // The script lets other events run meanwhile: the page and its content stay.
    const auto host = host_.lock();
    if (!host) return;
    const auto hold = shared_from_this();
    const QString answer = webView_->evaluateJavaScript(tappedPictureScript(documentPoint));
    // An empty answer is not valid JSON and gives an empty object. The source is then empty too,
    // and the tap is dropped below.
    const QJsonObject tapped = QJsonDocument::fromJson(answer.toUtf8()).object();
    const QString source = tapped.value(QStringLiteral("src")).toString();
    if (source.isEmpty() || !acceptsAnswers()) return;

    // Pictures from the live-stream host belong to the video.
    if (!readString(host->record(), QStringLiteral("video")).isEmpty()) {
        // The scheme is put in front so that QUrl can separate the host from a port in the
        // setting. An empty setting gives an empty host, and no picture is left out.
        const QUrl live(QStringLiteral("http://") +
                        common::AppConfig::shared().string(QStringLiteral("tvStreamHost")));
        const QUrl picture(source);
        // port(80) stands in 80 where no port is written, so a source without a port matches a
        // setting that names port 80.
        if (!live.host().isEmpty() && picture.host() == live.host() &&
            picture.port(80) == live.port(80))
            return;
    }

    // The tapped picture itself; a source the list does not hold opens the first picture.
    int number = tapped.value(QStringLiteral("index")).toInt(-1);
    // The index is used only if the list holds the same source there. This keeps repeated pictures
    // apart: with a, b, a, a tap on the last gives 2, while a search by source alone would give 0.
    // If the page has changed since the list was built, the search takes over.
    if (number < 0 || number >= static_cast<int>(imageSources_.size()) ||
        imageSources_[number] != source) {
        const auto found = std::find(imageSources_.begin(), imageSources_.end(), source);
        number = found == imageSources_.end() ? 0 : static_cast<int>(found - imageSources_.begin());
    }
    host->showPictures(imagesArray_, number);
}

void ArticleWebContent::setPictureTapsEnabled(bool enabled) {
    // Switching off works at any time, but switching on is refused once a link was followed, so
    // the host cannot revive the tap on a plain page.
    if (singleTap_ && (!enabled || !followingLinks_)) singleTap_->setEnabled(enabled);
}

bool ArticleWebContent::shouldStartLoad(ui::WebView&, const ui::WebNavigation& navigation) {
    const auto host = host_.lock();
    // Without a host there is nobody to object, so the navigation goes on.
    return !host || host->shouldStartLoad(navigation);
}

bool ArticleWebContent::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
    // Up to the page's view, as the tap beside the share card.
    return !components::touchOnOwnTapTarget(touch, webView_ ? webView_->superview() : nullptr);
}

}  // namespace news
