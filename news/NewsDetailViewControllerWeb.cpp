// Web pages in the article page: the address with the web identity token for the broadcaster's
// own pages, the "ios:" bridge (login, payment) for those pages only, the reload after a login
// the page asked for, the order page after a payment, and the web content let go while the page
// is covered.

#include "news/NewsDetailViewController.h"

#include "common/Helper.h"
#include "common/Router.h"
#include "common/WebBridge.h"
#include "platform/foundation/Log.h"

#include <mutex>

namespace news {

using foundation::Dict;
using foundation::readString;

QString NewsDetailViewController::pageAddress(const QString& con) {
    const QUrl url(con);
    if (!common::isWebAddress(url)) return {};
    return common::addressWithWebIdentity(con);
}

void NewsDetailViewController::pagesAboveChanged() {
    updateWebContent();
}

void NewsDetailViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    updateWebContent();
}

// Only the page in sight keeps its web content. A covered page lets it go once it has left the
// screen (the page pushed over it slides in over a live picture, and letting go costs the main
// thread a moment); back on top, it loads again at once, drawing its last picture meanwhile.
void NewsDetailViewController::updateWebContent() {
    if (!web_ || departed_) return;
    const auto& webView = web_->webView();
    if (pagesAbove() == 0) {
        webView->restorePage();
    } else if (!isVisible() && !isDisappearing()) {
        webView->releasePage();
    }
}

void NewsDetailViewController::openLoginView(const QString& bridgeText) {
    foundation::logFormat(QStringLiteral("打开登录:%@"), {bridgeText});
    isShowPhoto_ = true;
    const std::weak_ptr<void> webView = web_ ? web_->webView() : std::shared_ptr<ui::WebView>();
    const Dict data = target_;
    common::Router::instance().presentLogin(*this,
                                            [webView, data] { webLoginBack(webView, data); });
}

void NewsDetailViewController::webLoginBack(const std::weak_ptr<void>& webView, const Dict& data) {
    static std::mutex lock;
    const std::lock_guard guard(lock);
    const auto target = std::static_pointer_cast<ui::WebView>(webView.lock());
    // An article or tip-off body has no address of its own to reload.
    const QString con = readString(data, QStringLiteral("con"));
    if (!target || !common::isWebAddress(QUrl(con))) return;
    target->load(QUrl(common::addressWithWebIdentity(con)));
}

void NewsDetailViewController::openPayView(const QString& bridgeText) {
    common::Helper::openPayView(bridgeText, payOrderIdRef());
    // The order page comes back to the page that started the payment.
    const QStringList parts = bridgeText.split(u':');
    if (web_ && parts.size() >= 4 && common::Helper::isValidOrderId(parts.at(3)))
        setCurrentWebView(web_->webView());
}

void NewsDetailViewController::paySuccessBack() {
    refreshUrl();
}

void NewsDetailViewController::refreshUrl() {
    const auto webView = currentWebView();
    if (!webView || payOrderId().isEmpty()) return;
    webView->stop();
    webView->load(QUrl(common::Helper::paidOrderPageURL(payOrderId())));
}

}  // namespace news
