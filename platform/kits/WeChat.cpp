/*
 * Plays the WeChat side of a payment round trip. sendPayReq builds a return URL whose scheme is
 * the registered app id and later passes it to the application delegate's openURL; handleOpenURL
 * recognises such a URL and turns its "ret" value into a PayResp for the receiver. registerApp has
 * to come first, since an empty appId_ makes both refuse.
 */
#include "platform/kits/WeChat.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

#include <QUrlQuery>

namespace kits {

namespace {

constexpr double kReturnDelay = 0.3;
constexpr int kErrorCommon = -1;

}  // namespace

WeChat& WeChat::shared() {
    static WeChat instance;
    return instance;
}

bool WeChat::registerApp(const QString& appId, const QString& description) {
    // Stored even when empty, so a failed registration also undoes an earlier one.
    appId_ = appId;
    const bool ok = !appId.isEmpty();
    calls_.push_back({QStringLiteral("registerApp"),
                      {{QStringLiteral("description"), description}, {QStringLiteral("ok"), ok}}});
    foundation::logLine(
        QStringLiteral("wechat: register app \"%1\": %2")
            .arg(description, ok ? QStringLiteral("ok") : QStringLiteral("no app id")));
    return ok;
}

bool WeChat::handleOpenURL(const QUrl& url, const std::weak_ptr<WeChatDelegate>& delegate) {
    // QUrl lowercases the scheme, so an id "wxAB1" comes back as "wxab1" and needs the
    // case-insensitive match. The empty check keeps a URL without a scheme from matching an unset
    // id.
    const bool ours = !appId_.isEmpty() && url.scheme().compare(appId_, Qt::CaseInsensitive) == 0;
    if (!ours || url.host() != QStringLiteral("pay")) {
        calls_.push_back({QStringLiteral("handleOpenURL"), {{QStringLiteral("handled"), false}}});
        return false;
    }
    const QUrlQuery query(url);
    bool numeric = false;
    const int code = query.queryItemValue(QStringLiteral("ret")).toInt(&numeric);
    // A missing or non-numeric "ret" counts as a failure (-1); without this check toInt would give
    // 0, which means paid.
    const PayResp response{numeric ? code : kErrorCommon};
    calls_.push_back(
        {QStringLiteral("handleOpenURL"),
         {{QStringLiteral("handled"), true}, {QStringLiteral("errCode"), response.errCode}}});
    foundation::logLine(QStringLiteral("wechat: pay response %1").arg(response.errCode));
    // The URL counts as handled even if the receiver is already gone; the response is then only
    // recorded and logged.
    if (const auto receiver = delegate.lock()) receiver->onResp(response);
    return true;
}

bool WeChat::sendPayReq(const PayReq& request) {
    const bool sent = installed_ && !appId_.isEmpty();
    // Recorded before the check below, so a refused request is kept too, with "sent" false. The
    // prepay id and sign are left out here, but payRequests_ holds them.
    calls_.push_back({QStringLiteral("sendPayReq"),
                      {{QStringLiteral("partnerId"), request.partnerId},
                       {QStringLiteral("nonceStr"), request.nonceStr},
                       {QStringLiteral("timeStamp"), request.timeStamp},
                       {QStringLiteral("package"), request.package},
                       {QStringLiteral("sent"), sent}}});
    payRequests_.push_back(request);
    foundation::logLine(QStringLiteral("wechat: pay request, partner %1, time stamp %2%3")
                            .arg(request.partnerId)
                            .arg(request.timeStamp)
                            .arg(sent ? QString() : QStringLiteral(" (not sent)")));
    if (!sent) return false;

    // The outcome is fixed now: with payOutcome_ at -2 the URL ends in "ret=-2", whatever
    // setPayOutcome is given during the delay.
    const QUrl returnURL(
        QStringLiteral("%1://pay/?returnKey=&ret=%2").arg(appId_).arg(payOutcome_));
    foundation::RunLoop::main().schedule(kReturnDelay, [this, returnURL, generation = generation_] {
        if (generation != generation_) return;
        if (auto* delegate = ui::Application::shared().delegate()) {
            delegate->openURL(returnURL, kSourceApplication);
        } else {
            foundation::logLine(QStringLiteral("wechat: no application delegate for the return"));
        }
    });
    return true;
}

void WeChat::reset() {
    calls_.clear();
    payRequests_.clear();
    appId_.clear();
    installed_ = true;
    payOutcome_ = 0;
    ++generation_;
}

}  // namespace kits
