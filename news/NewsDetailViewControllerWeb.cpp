// Web pages in the article page: the address with the web identity token for the broadcaster's
// own pages, the "ios:" bridge (login, payment) for those pages only, the reload after a login
// the page asked for and the order page after a payment.

#include "news/NewsDetailViewController.h"

#include "common/Helper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <mutex>

namespace news {

using foundation::Dict;
using foundation::readString;

namespace {

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

}  // namespace

QString NewsDetailViewController::pageAddress(const QString& con) {
    const QUrl url(con);
    if (!isWebAddress(url)) return {};
    if (!common::Helper::isOwnWebPage(url)) return con;
    const QString token =
        common::Helper::storedUserId().isEmpty() ? QString() : common::Helper::webIdentityToken();
    return common::urlWithWebIdentity(con, token);
}

bool NewsDetailViewController::shouldStartLoad(ui::WebView&, const ui::WebNavigation& navigation) {
    if (navigation.url.scheme() != ui::WebView::kBridgeScheme) return true;
    foundation::logFormat(QStringLiteral("获取js点击事件：%@"), {navigation.url.scheme()});
    // Only the broadcaster's own page itself may call the application, not a frame inside it
    // nor any other site.
    if (!navigation.isMainFrame || !common::Helper::isOwnWebPage(navigation.pageURL)) {
        foundation::logLine(QStringLiteral(
            "NewsDetailViewController: bridge call from outside the web domain ignored"));
        return false;
    }
    const QString text = navigation.url.toString();
    const QString action = text.split(u':').value(1);
    void (NewsDetailViewController::*perform)(const QString&) = nullptr;
    if (action == QStringLiteral("openLoginView")) {
        perform = &NewsDetailViewController::openLoginView;
    } else if (action == QStringLiteral("openPayView")) {
        perform = &NewsDetailViewController::openPayView;
    }
    if (perform != nullptr) {
        const std::weak_ptr<ViewController> weak = weak_from_this();
        foundation::RunLoop::main().schedule(0, [weak, perform, text] {
            if (const auto self = std::static_pointer_cast<NewsDetailViewController>(weak.lock())) {
                ((*self).*perform)(text);
            }
        });
    }
    return false;
}

void NewsDetailViewController::openLoginView(const QString& bridgeText) {
    foundation::logFormat(QStringLiteral("打开登录:%@"), {bridgeText});
    isShowPhoto_ = true;
    const std::weak_ptr<void> webView = webView_;
    const Dict data = dataDic_;
    presentLogin([webView, data] { webLoginBack(webView, data); });
}

void NewsDetailViewController::webLoginBack(const std::weak_ptr<void>& webView, const Dict& data) {
    static std::mutex lock;
    const std::lock_guard guard(lock);
    const auto target = std::static_pointer_cast<ui::WebView>(webView.lock());
    // An article or tip-off body has no address of its own to reload.
    const QString con = readString(data, QStringLiteral("con"));
    if (!target || !isWebAddress(QUrl(con))) return;
    const bool own = common::Helper::isOwnWebPage(QUrl(con));
    target->load(
        QUrl(own ? common::urlWithWebIdentity(con, common::Helper::webIdentityToken()) : con));
}

void NewsDetailViewController::openPayView(const QString& bridgeText) {
    common::Helper::openPayView(bridgeText, payOrderIdRef());
    // The order page comes back to the page that started the payment.
    const QStringList parts = bridgeText.split(u':');
    if (webView_ && parts.size() >= 4 && common::Helper::isValidOrderId(parts.at(3)))
        setCurrentWebView(webView_);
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
