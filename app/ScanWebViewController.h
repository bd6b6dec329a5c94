#pragma once
// The in-app browser for a scanned text: the text as a web page below a plain 64-point bar with
// a back button, the page's title and a thin load-progress line. Pages of the broadcaster's own
// web domain get the user's web identity token and may call the application through the "ios:"
// bridge (open the login page, pay an order, leave); other pages get neither. After a login the
// page asked for, the login page reloads it for the user; after a payment every open browser
// shows the order's result page. Pushed by the scan page onto the outer navigation stack, which
// owns it.

#include "common/WebBridge.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

#include <QString>

#include <memory>

namespace ui {
class Button;
}  // namespace ui

namespace app {

class ScanWebViewController : public ui::ViewController, public ui::WebViewDelegate {
  public:
    /// The browser for a scanned text, shown exactly as scanned.
    explicit ScanWebViewController(const QString& url);
    ~ScanWebViewController() override;

    void viewDidLoad() override;
    /// The page draws its own top bar; the stack's bar stays hidden while it shows.
    void viewWillAppear(bool animated) override;
    UI_CLASS_NAME(ScanWebViewController)

    /// The return from a login that a browser page asked for: reloads the web view with the
    /// page's address ("url" of `data`) for the now logged-in user (the token only for own pages).
    static void webLoginBack(const std::weak_ptr<void>& webView, const foundation::Dict& data);

    // Web view delegate: carries the bridge.
    bool shouldStartLoad(ui::WebView& webView, const ui::WebNavigation& navigation) override;
    void didStartLoad(ui::WebView& webView) override;
    void didFinishLoad(ui::WebView& webView) override;
    void didFailLoad(ui::WebView& webView, const QString& error) override;

    // Bridge actions; each takes the whole bridge address as text.
    void openLoginView(const QString& bridgeText);
    void openPayView(const QString& bridgeText);
    void back(const QString& bridgeText = {});
    /// Shows the order page of the current pay order (on "refreshScanURLtype").
    void refreshUrl();

    /// The address that was loaded first (with the token for own pages).
    [[nodiscard]] static QString addressToLoad(const QString& webURL);
    /// The order id of the latest pay action of any browser page ("" until one came).
    [[nodiscard]] static QString currentPayOrderId();
    /// Back to no pay order (tests).
    static void resetPayOrderId();

    [[nodiscard]] const QString& webURL() const { return webURL_; }
    [[nodiscard]] const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    [[nodiscard]] const foundation::Dict& dataDic() const { return dataDic_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& progressBar() const { return progressBar_; }

  private:
    void showProgress(double progress);

    QString webURL_;
    foundation::Dict dataDic_;
    std::shared_ptr<ui::WebView> webView_;
    std::shared_ptr<ui::View> progressBar_;
    std::shared_ptr<ui::Button> backButton_;
    common::WebBridge bridge_{QStringLiteral("ScanWebViewController")};
    foundation::Lifetime lifetime_;  ///< the page's observers end with it
};

}  // namespace app
