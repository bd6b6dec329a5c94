// The article page as a whole: creation and teardown of its parts, the choice of kind, the
// article and tip-off requests, the routes between the parts and the class-wide state.

#include "news/NewsDetailViewController.h"

#include "common/ApiRequest.h"
#include "common/AppConfig.h"
#include "common/Guard.h"
#include "common/Refusal.h"
#include "common/Toast.h"
#include "components/PhotoBrowerViewController.h"
#include "news/ArticleStyle.h"
#include "platform/foundation/Log.h"
#include "platform/kits/Analytics.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"

namespace news {

using common::ApiRequest;
using common::FailureForm;
using foundation::Dict;
using foundation::HttpMethod;
using foundation::readString;

namespace {

// Runs one article page from creation to teardown: it picks a kind from the target, builds the
// parts once the view loads, and passes their callbacks from one to another. An article or tip-off
// goes from requestContent through showContent to the web part, while other kinds get the bar and
// load their address directly. The web part then reports header and body heights, which place the
// poster and start the related list. The last loaded page's web view and the pay order id are
// shared by all pages and outlive each of them.
struct ClassState {
    // Held weakly, so remembering the web view does not keep a closed page's content alive.
    std::weak_ptr<ui::WebView> currentWebView;
    QString payOrderId = QStringLiteral("");
};

ClassState& classState() {
    static ClassState state;
    return state;
}

}  // namespace

// The match is exact and case-sensitive: "url" gives Url, but "URL" or an empty type falls through
// to OtherPage.
DetailKind detailKindOf(const QString& type) {
    if (type == QStringLiteral("article")) return DetailKind::Article;
    if (type == QStringLiteral("breaknews")) return DetailKind::BreakNews;
    if (type == QStringLiteral("url")) return DetailKind::Url;
    return DetailKind::OtherPage;
}

// timing_ keeps its default of false, so teardown ends no analytics event that was never begun.
NewsDetailViewController::NewsDetailViewController() : kind_(DetailKind::OtherPage) {}

// The timed event starts at construction, not when the view loads; timing_ records that teardown
// owes the matching end.
NewsDetailViewController::NewsDetailViewController(const Dict& data)
    : target_(data), kind_(detailKindOf(readString(data, QStringLiteral("type")))), timing_(true) {
    kits::Analytics::shared().beginEvent(kDurationEvent,
                                         readString(target_, QStringLiteral("title")));
}

NewsDetailViewController::~NewsDetailViewController() {
    teardown();
}

// Works only while a shared_ptr owns the page, so not in the constructor or destructor; the parts
// that need it are therefore made in viewDidLoad.
std::shared_ptr<NewsDetailViewController> NewsDetailViewController::self() {
    return std::static_pointer_cast<NewsDetailViewController>(shared_from_this());
}

// A null parent counts as leaving only if the page still has one. The flag is never cleared here,
// and acceptsAnswers turns false with it.
void NewsDetailViewController::willMoveToParentViewController(ui::ViewController* parent) {
    if (parent == nullptr && parentViewController() != nullptr) departed_ = true;
}

void NewsDetailViewController::teardown() {
    if (timing_) {
        // Labelled with the title the page shows by now (the article's own once it came).
        kits::Analytics::shared().endEvent(kDurationEvent,
                                           readString(record(), QStringLiteral("title")));
        // Cleared so that a repeated teardown cannot end the event twice.
        timing_ = false;
    }
    if (web_) {
        // Only the page's own web view is forgotten. If page B loaded after page A, closing A
        // leaves B's web view in place.
        if (classState().currentWebView.lock() == web_->webView())
            classState().currentWebView.reset();
        web_->teardown();
    }
}

// --- Life cycle ----------------------------------------------------------------------------------

void NewsDetailViewController::viewDidLoad() {
    view()->setBackgroundColor(common::kPageBackground);

    bridge_.on(QStringLiteral("openLoginView"), this, &NewsDetailViewController::openLoginView);
    bridge_.on(QStringLiteral("openPayView"), this, &NewsDetailViewController::openPayView);
    video_ = std::make_shared<ArticleVideo>(self());
    video_->build();
    web_ = std::make_shared<ArticleWebContent>(self(), kind_);
    web_->build(*view());
    // Comes after the web part is built, because the related list is given that web view's scroll
    // view.
    related_ = std::make_shared<ArticleRelated>(self(), self(), web_->webView()->scrollView());
    switch (kind_) {
        case DetailKind::Article:
        case DetailKind::BreakNews:
            // No bar yet: each of the three request outcomes adds it.
            requestContent();
            break;
        case DetailKind::Url:
        case DetailKind::OtherPage:
            initBottomView();
            loadPage();
            break;
    }
    setCurrentWebView(web_->webView());
}

void NewsDetailViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, animated);
    }
    // Reset on every appearance, so a later departure discards the video unless something opened
    // from the page sets the flag again.
    isShowPhoto_ = false;
}

void NewsDetailViewController::viewWillDisappear(bool animated) {
    if (video_) video_->pageLeaving(isShowPhoto_);
    ViewController::viewWillDisappear(animated);
}

void NewsDetailViewController::loadPage() {
    const QString address = pageAddress(readString(target_, QStringLiteral("con")));
    if (address.isEmpty()) {
        foundation::logLine(
            QStringLiteral("NewsDetailViewController: not a web address, nothing loaded"));
        common::Toast::showText(QStringLiteral("链接失效，加载失败"));
    } else {
        web_->webView()->load(QUrl(address));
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
    // For these kinds "con" holds the record's id, whereas loadPage reads the same key as a web
    // address.
    request.keepStoredToken().param(QStringLiteral("id"),
                                    readString(target_, QStringLiteral("con")));
    if (!tipOff)
        request.param(QStringLiteral("catid"), readString(target_, QStringLiteral("catid")));
    // Whatever the answer, the bar comes: over the content, or over the target alone.
    request
        .onSuccess(
            common::guard(this,
                          [](NewsDetailViewController& page, const QVariant& data, const Dict&) {
                              // Content goes first: showContent switches record() from the target
                              // to the article, which the bar then shows.
                              page.showContent(data.toMap());
                              page.initBottomView();
                          }))
        .onRefused(
            common::guard(this,
                          [](NewsDetailViewController& page, const QVariant& data, const Dict&) {
                              common::showRefusal(data, common::RefusalText::TextElseEmpty);
                              page.initBottomView();
                          }))
        .onFailure(common::guard(this, [](NewsDetailViewController& page,
                                          const foundation::HttpError&) { page.initBottomView(); }))
        .send();
}

// An empty answer for an article leaves record() on the target; for a tip-off the inserted type
// makes article_ non-empty, so record() no longer falls back.
void NewsDetailViewController::showContent(const Dict& content) {
    article_ = content;
    if (kind_ == DetailKind::BreakNews)
        article_.insert(QStringLiteral("type"), QStringLiteral("breaknews"));
    web_->showBody(article_);
}

// Keeps only scheme, host and port: a base with port 8443 and path "/v1/" yields the same server
// with path "/".
QUrl NewsDetailViewController::bodyBaseURL() {
    const QUrl api(common::AppConfig::shared().apiBaseURL());
    QUrl root;
    root.setScheme(api.scheme());
    root.setHost(api.host());
    // QUrl reports -1 when no port is given, and setting -1 leaves the port out again.
    root.setPort(api.port());
    root.setPath(QStringLiteral("/"));
    return root;
}

// --- Between the parts ---------------------------------------------------------------------------

bool NewsDetailViewController::shouldStartLoad(const ui::WebNavigation& navigation) {
    return bridge_.shouldStartLoad(navigation);
}

void NewsDetailViewController::headerLaidOut(double posterTop) {
    video_->layPoster(posterTop);
    // The poster joins the page with the related list's answer; a page without a related list
    // (a tip-off, a web page) shows it at once.
    if (kind_ != DetailKind::Article) video_->showPoster(*web_->webView()->scrollView());
}

void NewsDetailViewController::bodyLaidOut(double bodyHeight) {
    related_->load(record(), bodyHeight);
}

void NewsDetailViewController::becamePlainPage() {
    related_->remove();
    video_->removePoster();
}

// Also answers before the view has loaded, when web_ is still null; the result is then false.
bool NewsDetailViewController::followingLinks() const {
    return web_ && web_->followingLinks();
}

void NewsDetailViewController::relatedSettled() {
    // A video article's poster joins it even when it has no related list.
    if (followingLinks()) return;
    video_->showPoster(*web_->webView()->scrollView());
}

void NewsDetailViewController::relatedRowTapped() {
    isShowPhoto_ = true;
}

void NewsDetailViewController::showPictures(const foundation::Array& pictures, int number) {
    isShowPhoto_ = true;
    auto browser = components::PhotoBrowerViewController::createWithPhotos(pictures);
    browser->setCurrentPage(number);
    presentViewController(browser, true);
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

void NewsDetailViewController::resetClassState() {
    classState() = ClassState{};
    ArticleVideo::resetNetworkKind();
}

QString& NewsDetailViewController::payOrderIdRef() {
    return classState().payOrderId;
}

}  // namespace news
