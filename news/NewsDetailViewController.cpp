#include "news/NewsDetailViewController.h"

#include "common/Helper.h"
#include "common/PlaceholderPage.h"
#include "platform/foundation/Log.h"
#include "platform/kits/Analytics.h"
#include "platform/web/WebView.h"

namespace news {

namespace {

const QString kDurationEvent = QStringLiteral("MobClick_Web_Duration");

std::weak_ptr<ui::WebView>& lastWebView() {
    static std::weak_ptr<ui::WebView> webView;
    return webView;
}

QString& lastPayOrderId() {
    static QString id = QStringLiteral("");
    return id;
}

}  // namespace

NewsDetailViewController::NewsDetailViewController() = default;

NewsDetailViewController::NewsDetailViewController(const foundation::Dict& data, const QString& type)
    : data_(data), type_(type), timing_(true) {
    kits::Analytics::shared().beginEvent(kDurationEvent, foundation::readString(data_, QStringLiteral("title")));
}

NewsDetailViewController::~NewsDetailViewController() {
    if (timing_) {
        kits::Analytics::shared().endEvent(kDurationEvent, foundation::readString(data_, QStringLiteral("title")));
    }
}

void NewsDetailViewController::viewDidLoad() {
    const QString kind = foundation::readString(data_, QStringLiteral("type"));
    const QString con = foundation::readString(data_, QStringLiteral("con"));
    QString text;
    if (kind == QStringLiteral("article")) {
        text = QStringLiteral("文章 id %1").arg(con);
    } else if (kind == QStringLiteral("breaknews")) {
        text = QStringLiteral("爆料 id %1").arg(con);
    } else {
        text = QStringLiteral("网页 %1").arg(con);
    }
    common::addPlaceholderLabel(*view(), text);
}

void NewsDetailViewController::paySuccessBack() {
    const auto webView = lastWebView().lock();
    if (!webView) return;
    webView->stop();
    webView->load(QUrl(common::Helper::paidOrderPageURL(lastPayOrderId())));
}

void NewsDetailViewController::webLoginBack(const std::weak_ptr<void>& webView, const foundation::Dict& data) {
    const auto target = std::static_pointer_cast<ui::WebView>(webView.lock());
    if (!target) return;
    const QString url = foundation::readString(data, QStringLiteral("con"));
    const bool own = common::Helper::isOwnWebPage(QUrl(url));
    target->load(QUrl(own ? common::urlWithWebIdentity(url, common::Helper::webIdentityToken()) : url));
}

void NewsDetailViewController::openPayView(const QString& bridgeText) {
    common::Helper::openPayView(bridgeText, lastPayOrderId());
}

void NewsDetailViewController::setCurrentWebView(const std::shared_ptr<ui::WebView>& webView) {
    lastWebView() = webView;
}

std::shared_ptr<ui::WebView> NewsDetailViewController::currentWebView() {
    return lastWebView().lock();
}

QString NewsDetailViewController::payOrderId() {
    return lastPayOrderId();
}

}  // namespace news
