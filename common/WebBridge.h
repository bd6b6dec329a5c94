#pragma once
// The "ios:" bridge through which the broadcaster's own web pages call the application: a page
// navigates to "ios:<action>[:<argument>...]" ("ios:openPayView:weixin:A1"), the web view refuses
// the navigation and asks its delegate, and the bridge runs the action the page registered under
// that name on the next turn of the event loop, with the whole link as text. Only the main frame
// of a page of the own web domain may call; a call from a frame inside it or from any other site
// is logged and dropped. A page with a web view keeps one bridge as a member and answers its web
// view delegate's `shouldStartLoad` through it; its actions should be guarded against a page
// that is gone (`common::guard`).

#include "common/Guard.h"
#include "platform/web/WebView.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace common {

/// One call of a page through the bridge.
struct BridgeCall {
    QString action;  ///< the first part after "ios:"
    QString text;    ///< the whole link, as the actions take it
};

class WebBridge {
  public:
    using Action = std::function<void(const QString& bridgeText)>;

    /// `owner` names the page in the log line of a refused call.
    explicit WebBridge(QString owner) : owner_(std::move(owner)) {}

    /// Registers what `action` does; a later registration of the same name replaces it.
    void on(const QString& action, Action perform);
    /// Registers a page's operation for `action`; it runs only while the page lives and accepts
    /// answers.
    template <class Page>
    void on(const QString& action, Page* page, void (Page::*perform)(const QString&)) {
        on(action, common::guard(page, [perform](Page& target, const QString& text) {
               (target.*perform)(text);
           }));
    }

    /// The web view delegate's answer: true for any navigation but a bridge link, which is never
    /// loaded; an allowed call of a registered action runs on the next turn of the event loop.
    [[nodiscard]] bool shouldStartLoad(const ui::WebNavigation& navigation) const;

    /// The call a link makes, or nothing when it is no bridge link.
    [[nodiscard]] static std::optional<BridgeCall> parse(const QUrl& url);
    /// Whether a page may call the application: only the main frame of an own page.
    [[nodiscard]] static bool mayCall(const ui::WebNavigation& navigation);

  private:
    QString owner_;
    std::vector<std::pair<QString, Action>> actions_;
};

/// Whether `url` is an http or https address with a host: the only addresses a page, a scanned
/// code or an advertisement opens.
[[nodiscard]] bool isWebAddress(const QUrl& url);
/// The same for a text, read strictly (a text that is no valid address is none).
[[nodiscard]] bool isWebAddress(const QString& text);

/// The address a page is loaded with: a page of the broadcaster's own web domain gets the web
/// identity token ("__id", empty while logged out) and "_platform=ios"; any other address stays
/// as it is.
[[nodiscard]] QString addressWithWebIdentity(const QString& address);

/// Lets the pages of a web view see the application in their user agent: once the view has its
/// engine page, before its first request goes out, the agent the page reports followed by
/// " vemrazov/ios" is registered as the defaults' "UserAgent" and set for every web view of the
/// data folder.
void addApplicationToUserAgent(ui::WebView& webView);

}  // namespace common
