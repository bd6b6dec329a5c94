#pragma once
// The article page: an article, an audience tip-off or a web page, chosen by the DetailTarget it
// is made with. Pushed by the router; owned by the outer navigation stack. While it lives it
// times the analytics event "MobClick_Web_Duration", labelled with the target's title. For now
// it shows what it was asked to open; the article view comes with the news subsystem.

#include "platform/foundation/Dict.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace ui {
class WebView;
}

namespace news {

class NewsDetailViewController : public ui::ViewController {
public:
    /// A page that opens nothing; used for the class-wide payment return.
    NewsDetailViewController();
    /// The page for a DetailTarget ("type", "con", "catid", "title", ...) and a route type ("0").
    NewsDetailViewController(const foundation::Dict& data, const QString& type);
    ~NewsDetailViewController() override;

    void viewDidLoad() override;

    /// The return from a finished payment: the web view of the article page loaded last shows
    /// the order page of that page's latest pay action; nothing when no page has a web view.
    void paySuccessBack();
    /// The return from the login page: reloads the given web view with the target ("con") and,
    /// for pages of the broadcaster's web domain, a fresh token.
    static void webLoginBack(const std::weak_ptr<void>& webView, const foundation::Dict& data);
    /// A pay action of the page's bridge ("ios:openPayView:<kind>:<order id>").
    void openPayView(const QString& bridgeText);

    /// The web view of the article page loaded last (held weakly), which the payment return
    /// reloads; the page sets it when it makes its web view.
    static void setCurrentWebView(const std::shared_ptr<ui::WebView>& webView);
    [[nodiscard]] static std::shared_ptr<ui::WebView> currentWebView();
    /// The order id of the latest pay action of an article page ("" until one came).
    [[nodiscard]] static QString payOrderId();

    [[nodiscard]] const foundation::Dict& data() const { return data_; }
    [[nodiscard]] const QString& type() const { return type_; }
    [[nodiscard]] QString className() const override { return QStringLiteral("NewsDetailViewController"); }

private:
    foundation::Dict data_;
    QString type_;
    bool timing_ = false;  // whether this page started the timed event
};

}  // namespace news
