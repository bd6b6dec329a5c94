// Remote notifications, universal links and returns from the payment applications.

#include "app/AppDelegate.h"

#include "common/ApiRequest.h"
#include "common/AppConfig.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "news/ContentRouting.h"
#include "news/NewsDetailViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/Alipay.h"
#include "platform/kits/PushClient.h"
#include "platform/kits/WeChat.h"

namespace app {

using foundation::Dict;
using foundation::readString;

namespace {

// Has to equal the tag that didDismissWithButtonIndex tests for notification alerts.
constexpr int kNotificationAlertTag = 1;

// Copies the keys a payload has; missing keys stay out of the route data.
void copyKeys(Dict& to, const QVariantMap& from, std::initializer_list<const char*> keys) {
    // The contains test matters because value() on a missing key gives an invalid QVariant, which
    // would otherwise be stored as if the payload had sent the key.
    for (const char* key : keys) {
        const QString k = QString::fromLatin1(key);
        if (from.contains(k)) to.insert(k, from.value(k));
    }
}

}  // namespace

// Translates a payload into the route data that news::routeForTarget reads, with the target's id
// or address under "con". For example, type live with id 12 and a thumb becomes type live, con 12
// and that thumb. The old contents are dropped first, so no field of an earlier notification
// survives. The types watchtv and shooting leave the data empty.
void AppDelegate::fillPushData(const QVariantMap& payload) {
    pushData_ = Dict{};
    const QString type = readString(payload, QStringLiteral("type"));
    if (type == QStringLiteral("url")) {
        // For this type the target is an address, so "con" takes the payload's url instead of an
        // id.
        pushData_.insert(QStringLiteral("type"), QStringLiteral("url"));
        if (payload.contains(QStringLiteral("url")))
            pushData_.insert(QStringLiteral("con"), payload.value(QStringLiteral("url")));
        copyKeys(pushData_, payload, {"title", "thumb"});
    } else if (type == QStringLiteral("message")) {
        pushData_.insert(QStringLiteral("type"), QStringLiteral("message"));
    } else if (type == QStringLiteral("live")) {
        pushData_.insert(QStringLiteral("type"), QStringLiteral("live"));
        if (payload.contains(QStringLiteral("id")))
            pushData_.insert(QStringLiteral("con"), payload.value(QStringLiteral("id")));
        copyKeys(pushData_, payload, {"thumb"});
    } else if (type == QStringLiteral("clue")) {
        // The payload calls it clue while the routes call it breaknews; continueUserActivity makes
        // the same translation for links.
        pushData_.insert(QStringLiteral("type"), QStringLiteral("breaknews"));
        if (payload.contains(QStringLiteral("id")))
            pushData_.insert(QStringLiteral("con"), payload.value(QStringLiteral("id")));
        pushData_.insert(QStringLiteral("video"), QStringLiteral(""));
    } else if (type == QStringLiteral("watchtv") || type == QStringLiteral("shooting")) {
        // no route
    } else {
        // Any other type keeps its own name. An article with id 7 and catid 3 becomes type
        // article, con 7, catid 3, and a url stays under its own key beside "con".
        pushData_.insert(QStringLiteral("type"), type);
        if (payload.contains(QStringLiteral("id")))
            pushData_.insert(QStringLiteral("con"), payload.value(QStringLiteral("id")));
        copyKeys(pushData_, payload, {"catid", "video", "title", "url"});
    }
}

// While the application is active, a message only refreshes data and any other type asks the user
// through an alert. In every other state the route opens at once.
void AppDelegate::didReceiveRemoteNotification(const QVariantMap& payload, const QString& state) {
    // The push client is told about every notification, including those without a type that are
    // dropped just after.
    kits::PushClient::shared().handleRemoteNotification(payload);
    // A payload without a type names no route: nothing is built from it.
    if (!payload.contains(QStringLiteral("type"))) return;
    const QString type = readString(payload, QStringLiteral("type"));
    // The text shown is the "alert" string inside the payload's nested "aps" dictionary.
    const QString alertText =
        readString(foundation::readDict(payload, QStringLiteral("aps")), QStringLiteral("alert"));
    // Has to come before the alert is built, because the alert's entry in alertRoutes_ is a copy
    // of this data.
    fillPushData(payload);
    if (state == QStringLiteral("active")) {
        // The user record and the unread mark are refreshed quietly, with no alert and no page
        // opened.
        if (type == QStringLiteral("message")) {
            updateUserInfo();
            checkIsRead();
            return;
        }
        auto alert = std::make_shared<ui::AlertView>(QStringLiteral("最新消息"), alertText,
                                                     weak_from_this(), QStringLiteral("忽略"),
                                                     std::vector<QString>{QStringLiteral("查看")});
        alert->setTag(kNotificationAlertTag);
        // The alert opens the notification it shows, even when a later one arrives meanwhile.
        alertRoutes_[alert.get()] = {pushData_, type};
        // Tag and route are in place before the alert is shown, so even an immediate answer finds
        // both.
        alert->show();
        return;
    }
    routeOpenedNotification();
}

// The user has already chosen to open this notification, so its route is followed directly,
// without the alert and whatever state the application is in.
void AppDelegate::didReceiveNotificationResponse(const QVariantMap& payload) {
    kits::PushClient::shared().handleRemoteNotification(payload);
    if (!payload.contains(QStringLiteral("type"))) return;
    fillPushData(payload);
    routeOpenedNotification();
}

void AppDelegate::routeOpenedNotification() {
    // The test reads the translated data in pushData_, so fillPushData has to run first.
    if (readString(pushData_, QStringLiteral("type")) == QStringLiteral("message")) return;
    news::openRoute(news::routeForTarget(pushData_), *this);
}

void AppDelegate::notificationAlertAnswered(const ui::AlertView& alert, int index) {
    // The alert's address identifies its route, which lets several notification alerts be open at
    // once, each with its own target. An alert without an entry is ignored.
    const auto it = alertRoutes_.find(&alert);
    if (it == alertRoutes_.end()) return;
    // The binding copies the pair. The copy is needed because the erase on the next line destroys
    // the map's own entry.
    const auto [route, payloadType] = it->second;
    // Removed whichever button was pressed, so that no entry stays behind under the address of an
    // alert that is gone.
    alertRoutes_.erase(it);
    // Index 1 is the 查看 button; 忽略 ends here with the route already discarded.
    if (index != 1) return;
    if (readString(route, QStringLiteral("type")) == QStringLiteral("message")) {
        updateUserInfo();
        checkIsRead();
        return;
    }
    news::openRoute(news::routeForTarget(route), *this);
}

// Opens the page named by a share link. Every path returns true, including those for links that
// are not ours and open nothing.
bool AppDelegate::continueUserActivity(const QUrl& webpageURL) {
    const QString shareHost = common::AppConfig::shared().shareHost();
    // QUrl gives -1 when the address names no port, and the bare host is compared then. With port
    // 8080 the compared text is the host followed by :8080, so a configured share host with a port
    // has to be written that way.
    const QString host = webpageURL.port() > 0
                             ? QStringLiteral("%1:%2").arg(webpageURL.host()).arg(webpageURL.port())
                             : webpageURL.host();
    if (host != shareHost || (webpageURL.scheme() != QStringLiteral("https") &&
                              webpageURL.scheme() != QStringLiteral("http"))) {
        return true;
    }
    // Once the share prefix is removed from an https link, a remainder of article/12/5 splits into
    // kind article, id 12 and catid 5.
    QString rest = webpageURL.toString(QUrl::FullyEncoded);
    rest.remove(QStringLiteral("https://%1/share/download?").arg(shareHost));
    const QStringList parts = rest.split(u'/');
    // Splitting an empty text still gives one empty part, so the first part has to be tested as
    // well as the list.
    if (parts.isEmpty() || parts.first().isEmpty()) return true;
    const QString kind = parts.value(0);
    const QString id = parts.value(1);
    const QString catid = parts.value(2);
    // value() returns an empty string past the end of the list, so the number of parts, not the
    // text, tells whether an id and a catid were given.
    const bool hasId = parts.size() > 1;
    const bool hasCatid = parts.size() > 2;
    news::Route route;
    if (kind == QStringLiteral("article") && hasId && hasCatid) {
        route = {news::Route::Kind::Detail,
                 {{QStringLiteral("type"), QStringLiteral("article")},
                  {QStringLiteral("con"), id},
                  {QStringLiteral("catid"), catid},
                  {QStringLiteral("video"), QStringLiteral("")},
                  {QStringLiteral("title"), QStringLiteral("")}},
                 {},
                 {}};
    } else if (kind == QStringLiteral("gallery") && hasId) {
        route = {news::Route::Kind::Gallery, {}, id, {}};
    } else if (kind == QStringLiteral("live") && hasId) {
        // The id goes in twice, once as "con" in the route data and once as the route's own id.
        route = {news::Route::Kind::Live,
                 {{QStringLiteral("con"), id}, {QStringLiteral("thumb"), QStringLiteral("")}},
                 id,
                 QStringLiteral("")};
    } else if (kind == QStringLiteral("clue") && hasId) {
        route = {news::Route::Kind::Detail,
                 {{QStringLiteral("type"), QStringLiteral("breaknews")},
                  {QStringLiteral("con"), id},
                  {QStringLiteral("video"), QStringLiteral("")}},
                 {},
                 {}};
    } else if (kind == QStringLiteral("video") && hasId && hasCatid) {
        // Video links, like the radio links below, open their page through the router's own
        // operation and do not fill in `route`.
        videoPreview({{QStringLiteral("id"), id}, {QStringLiteral("catid"), catid}},
                     common::Router::ContentPage::Item);
    } else if (kind == QStringLiteral("radio") && hasId && hasCatid) {
        audioPreview({{QStringLiteral("id"), id}, {QStringLiteral("catid"), catid}},
                     common::Router::ContentPage::Item);
    }
    news::openRoute(route, *this);
    return true;
}

// The host safepay marks a return from Alipay; every other address is offered to WeChat, whose
// verdict becomes the return value.
bool AppDelegate::openURL(const QUrl& url, const QString& sourceApplication) {
    if (url.host() == QStringLiteral("safepay")) {
        // The payment result arrives through a callback, so the callback holds this guarded call
        // and not a bare `this`.
        const auto paid = common::guard(this, [](AppDelegate& app) { app.paymentSucceeded(); });
        const bool withSource = !sourceApplication.isEmpty();
        kits::Alipay::shared().processOrderWithPaymentResult(
            url, [paid, withSource](const QVariantMap& result) {
                // The source application affects only the wording of the log line; the result is
                // treated the same either way.
                foundation::logFormat(
                    withSource ? QStringLiteral("支付结果 = %@") : QStringLiteral("result = %@"),
                    {result});
                // Only status 9000 counts as paid. Any other status has been logged by now and
                // changes nothing else.
                if (readString(result, QStringLiteral("resultStatus")) == QStringLiteral("9000")) {
                    paid();
                }
            });
        // Says that the address was taken, not that the payment succeeded; that is decided in the
        // callback.
        return true;
    }
    // WeChat reports back through onResp. The cast picks the WeChatDelegate base while sharing
    // ownership of the same object. shared_from_this() throws unless a shared_ptr already owns the
    // delegate.
    return kits::WeChat::shared().handleOpenURL(
        url, std::static_pointer_cast<kits::WeChatDelegate>(shared_from_this()));
}

// Code 0 is a completed payment. Any other code, say -2, is written to the log as retcode=-2 and
// no page reloads.
void AppDelegate::onResp(const kits::PayResp& response) {
    if (response.errCode == 0) {
        paymentSucceeded();
    } else {
        foundation::logLine(QStringLiteral("支付失败，retcode=%1").arg(response.errCode));
    }
}

// Both ways of paying end here: Alipay through the callback in openURL, WeChat through onResp.
void AppDelegate::paymentSucceeded() {
    news::NewsDetailViewController().paySuccessBack();
    foundation::NotificationCenter::defaultCenter().post(
        common::notifications::kRefreshScanURLtype);
}

}  // namespace app
