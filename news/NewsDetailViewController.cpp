// The article page as a whole: creation and teardown, the choice of kind, the article and
// tip-off requests, the network kind and the class-wide state.

#include "news/NewsDetailViewController.h"

#include "common/ApiRequest.h"
#include "common/AppConfig.h"
#include "common/Guard.h"
#include "common/NetworkKind.h"
#include "common/Toast.h"
#include "components/EmbeddedPlayer.h"
#include "news/ArticleStyle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Analytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

namespace news {

using common::ApiRequest;
using common::FailureForm;
using foundation::Dict;
using foundation::HttpMethod;
using foundation::readString;

namespace {

const QString kUserAgentSuffix = QStringLiteral(" vemrazov/ios");

struct ClassState {
    std::weak_ptr<ui::WebView> currentWebView;
    QString payOrderId = QStringLiteral("");
};

ClassState& classState() {
    static ClassState state;
    return state;
}

}  // namespace

DetailKind detailKindOf(const QString& type) {
    if (type == QStringLiteral("article")) return DetailKind::Article;
    if (type == QStringLiteral("breaknews")) return DetailKind::BreakNews;
    if (type == QStringLiteral("url")) return DetailKind::Url;
    return DetailKind::OtherPage;
}

NewsDetailViewController::NewsDetailViewController() : kind_(DetailKind::OtherPage) {}

NewsDetailViewController::NewsDetailViewController(const Dict& data, const QString& type)
    : target_(data),
      kind_(detailKindOf(readString(data, QStringLiteral("type")))),
      selfType_(type),
      timing_(true) {
    kits::Analytics::shared().beginEvent(kDurationEvent,
                                         readString(target_, QStringLiteral("title")));
}

NewsDetailViewController::~NewsDetailViewController() {
    teardown();
}

std::shared_ptr<NewsDetailViewController> NewsDetailViewController::self() {
    return std::static_pointer_cast<NewsDetailViewController>(shared_from_this());
}

void NewsDetailViewController::willMoveToParentViewController(ui::ViewController* parent) {
    if (parent == nullptr && parentViewController() != nullptr) departed_ = true;
}

void NewsDetailViewController::teardown() {
    if (timing_) {
        // Labelled with the title the page shows by now (the article's own once it came).
        kits::Analytics::shared().endEvent(kDurationEvent,
                                           readString(record(), QStringLiteral("title")));
        timing_ = false;
    }
    if (gifImageView_) gifImageView_->stopAnimating();
    if (webView_) {
        webView_->stop();
        webView_->setDelegate({});
        if (classState().currentWebView.lock() == webView_) classState().currentWebView.reset();
        if (singleTap_) webView_->removeGestureRecognizer(singleTap_.get());
        webView_->onProgress = nullptr;
    }
}

// --- Life cycle ----------------------------------------------------------------------------------

void NewsDetailViewController::viewDidLoad() {
    view()->setBackgroundColor(common::kPageBackground);

    bridge_.on(QStringLiteral("openLoginView"), this, &NewsDetailViewController::openLoginView);
    bridge_.on(QStringLiteral("openPayView"), this, &NewsDetailViewController::openPayView);
    initVideoPlayer();
    initWebView();
    setCurrentWebView(webView_);

    // A tap beside the share card closes it; touches on related rows and pictures pass by.
    dismissTap_ = std::make_shared<ui::TapGestureRecognizer>(common::guard(
        this, [](NewsDetailViewController& page, ui::GestureRecognizer&) { page.dismissPopup(); }));
    dismissTap_->setCancelsTouchesInView(false);
    dismissTap_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self()));
    view()->addGestureRecognizer(dismissTap_);

    checkNetworkChange();
}

void NewsDetailViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, animated);
    }
    isShowPhoto_ = false;
}

void NewsDetailViewController::viewWillDisappear(bool animated) {
    if (player_ && player_->controller()) {
        if (isShowPhoto_) {
            player_->pause();
        } else {
            player_->drop();
        }
    }
    ViewController::viewWillDisappear(animated);
}

void NewsDetailViewController::initVideoPlayer() {
    const double width = ui::Screen::main().width();
    // The player goes over the header's poster, which the header builds (again) later.
    player_ = std::make_shared<components::EmbeddedPlayer>(
        components::EmbeddedPlayer::Options{.kind = QStringLiteral("artDetail"),
                                            .frame = QRectF(0, 0, width - 20, (width - 20) * 0.75),
                                            .fadeIn = true},
        std::weak_ptr<ui::View>());
    player_->make();
}

void NewsDetailViewController::initWebView() {
    const double width = ui::Screen::main().width();
    const double height = ui::Screen::main().height();
    auto strip = ui::make<ui::View>(QRectF(0, -20, width, 20));
    strip->setBackgroundColor(kBarBackground);
    view()->addSubview(strip);

    webView_ = ui::make<ui::WebView>(QRectF(0, 20, width, height - 64));
    webView_->setBackgroundColor(QColor());
    webView_->setDelegate(std::static_pointer_cast<ui::WebViewDelegate>(self()));
    view()->addSubview(webView_);

    switch (kind_) {
        case DetailKind::Article:
            initOverView();
            addProgress();
            requestContent();
            break;
        case DetailKind::BreakNews:
            initOverView();
            addProgress();
            addPictureTap();
            requestContent();
            break;
        case DetailKind::Url:
        case DetailKind::OtherPage: {
            // Pages see the application in the user agent.
            const QString userAgent = webView_->userAgent() + kUserAgentSuffix;
            foundation::UserDefaults::standard().registerDefaults(
                {{QStringLiteral("UserAgent"), userAgent}});
            webView_->setUserAgent(userAgent);
            initOverView();
            addProgress();
            initBottomView();
            const QString address = pageAddress(readString(target_, QStringLiteral("con")));
            if (address.isEmpty()) {
                foundation::logLine(
                    QStringLiteral("NewsDetailViewController: not a web address, nothing loaded"));
                common::Toast::showText(QStringLiteral("链接失效，加载失败"));
            } else {
                webView_->load(QUrl(address));
            }
            break;
        }
    }
}

// --- Requests ------------------------------------------------------------------------------------

void NewsDetailViewController::requestContent() {
    const bool tipOff = kind_ == DetailKind::BreakNews;
    ApiRequest request(HttpMethod::Get,
                       tipOff ? QStringLiteral("clue/show") : QStringLiteral("article"));
    if (tipOff) {
        request.hashAsParameter().failureForm(FailureForm::ToastWithoutLog);
    } else {
        request.hashInPath();
    }
    request.keepStoredToken().param(QStringLiteral("id"),
                                    readString(target_, QStringLiteral("con")));
    if (!tipOff)
        request.param(QStringLiteral("catid"), readString(target_, QStringLiteral("catid")));
    // Whatever the answer, the bar comes: over the content, or over the target alone.
    request
        .onSuccess(
            common::guard(this,
                          [](NewsDetailViewController& page, const QVariant& data, const Dict&) {
                              page.showContent(data.toMap());
                              page.initBottomView();
                          }))
        .onRefused(common::guard(
            this,
            [](NewsDetailViewController& page, const QVariant& data, const Dict&) {
                common::Toast::showText(foundation::isString(data) ? data.toString() : QString());
                page.initBottomView();
            }))
        .onFailure(common::guard(this, [](NewsDetailViewController& page,
                                          const foundation::HttpError&) { page.initBottomView(); }))
        .send();
}

void NewsDetailViewController::showContent(const Dict& content) {
    article_ = content;
    if (kind_ == DetailKind::BreakNews) {
        article_.insert(QStringLiteral("type"), QStringLiteral("breaknews"));
    } else {
        const QString body = readString(article_, QStringLiteral("content"));
        // Pictures inside an embedded frame cannot be told apart: no picture taps then.
        if (!body.contains(QStringLiteral("iframe"))) addPictureTap();
        if (body.contains(QStringLiteral("audio"))) isAudio_ = true;
    }
    showBody(article_);
}

void NewsDetailViewController::showBody(const Dict& data) {
    QString content = readString(data, QStringLiteral("content"));
    content.remove(QStringLiteral("<p><br/></p>"));
    webView_->loadHTML(content, bodyBaseURL());
}

QUrl NewsDetailViewController::bodyBaseURL() {
    const QUrl api(common::AppConfig::shared().apiBaseURL());
    QUrl root;
    root.setScheme(api.scheme());
    root.setHost(api.host());
    root.setPort(api.port());
    root.setPath(QStringLiteral("/"));
    return root;
}

// --- Network kind --------------------------------------------------------------------------------

void NewsDetailViewController::checkNetworkChange() {
    // The platform reports no changes of its own; the kind is read now and again before a play.
    reachabilityChanged();
}

void NewsDetailViewController::reachabilityChanged() {
    common::updateNetworkKind(common::classNetworkKind<NewsDetailViewController>());
}

// --- Class-wide state ----------------------------------------------------------------------------

std::shared_ptr<ui::WebView> NewsDetailViewController::currentWebView() {
    return classState().currentWebView.lock();
}

void NewsDetailViewController::setCurrentWebView(const std::shared_ptr<ui::WebView>& webView) {
    classState().currentWebView = webView;
}

QString NewsDetailViewController::payOrderId() {
    return classState().payOrderId;
}

QString NewsDetailViewController::networkKind() {
    return common::classNetworkKind<NewsDetailViewController>();
}

void NewsDetailViewController::resetClassState() {
    classState() = ClassState{};
    common::classNetworkKind<NewsDetailViewController>().clear();
}

QString& NewsDetailViewController::payOrderIdRef() {
    return classState().payOrderId;
}

}  // namespace news
