/*
 * Answers a web view's load decisions and turns bridge links into queued calls of registered
 * actions. A navigation passes `parse`, then `mayCall`, before its name is looked up, so a refused
 * call never reaches the table. The table is a plain list searched by exact name, and `on` keeps
 * each name in it once. The free functions below do not use the bridge: they test addresses, add
 * the web identity and extend the user agent.
 */
#include "common/WebBridge.h"

#include "common/Helper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>

namespace common {

void WebBridge::on(const QString& action, Action perform) {
    const auto known = std::find_if(actions_.begin(), actions_.end(),
                                    [&](const auto& entry) { return entry.first == action; });
    if (known != actions_.end()) {
        known->second = std::move(perform);
    } else {
        actions_.emplace_back(action, std::move(perform));
    }
}

std::optional<BridgeCall> WebBridge::parse(const QUrl& url) {
    if (url.scheme() != ui::WebView::kBridgeScheme) return std::nullopt;
    const QString text = url.toString();
    // "ios:openPayView:weixin:A1" splits into "ios", "openPayView", "weixin" and "A1", so part 1
    // is the action; the arguments stay in the text for the action to take apart. `value(1)` gives
    // an empty name where there is no such part.
    return BridgeCall{text.split(u':').value(1), text};
}

bool WebBridge::mayCall(const ui::WebNavigation& navigation) {
    return navigation.isMainFrame && Helper::isOwnWebPage(navigation.pageURL);
}

bool WebBridge::shouldStartLoad(const ui::WebNavigation& navigation) const {
    const std::optional<BridgeCall> call = parse(navigation.url);
    if (!call) return true;
    foundation::logFormat(QStringLiteral("获取js点击事件：%@"), {navigation.url.scheme()});
    // Only the broadcaster's own page itself may call the application, not a frame inside it
    // nor any other site.
    if (!mayCall(navigation)) {
        foundation::logLine(owner_ +
                            QStringLiteral(": bridge call from outside the web domain ignored"));
        return false;
    }
    const auto known = std::find_if(actions_.begin(), actions_.end(),
                                    [&](const auto& entry) { return entry.first == call->action; });
    if (known != actions_.end()) {
        // The task carries its own copies of the action and the text, so a later registration
        // under the same name does not change a call already queued.
        foundation::RunLoop::main().schedule(
            0, [perform = known->second, text = call->text] { perform(text); });
    }
    return false;
}

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

bool isWebAddress(const QString& text) {
    return isWebAddress(QUrl(text, QUrl::StrictMode));
}

QString addressWithWebIdentity(const QString& address) {
    if (!Helper::isOwnWebPage(QUrl(address))) return address;
    const QString token = Helper::storedUserId().isEmpty() ? QString() : Helper::webIdentityToken();
    return urlWithWebIdentity(address, token);
}

void addApplicationToUserAgent(ui::WebView& webView) {
    // The view makes the page that answers only later: the agent is read once it is there.
    webView.whenPageMade([&webView] {
        const QString userAgent = webView.userAgent() + QStringLiteral(" vemrazov/ios");
        foundation::UserDefaults::standard().registerDefaults(
            {{QStringLiteral("UserAgent"), userAgent}});
        webView.setUserAgent(userAgent);
    });
}

}  // namespace common
