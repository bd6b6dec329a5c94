#pragma once
// The article page: an article, an audience tip-off or a web page, chosen by the DetailTarget it
// is made with. An article or tip-off is asked of the content server and its HTML body shown in
// the page's web view under a header (title, source line, video poster) laid into the web view's
// scroll inset; an article also gets two related items in a table under the body. A web page is
// loaded straight from its address, with the user's web identity token when it is one of the
// broadcaster's own pages. A 50-point bar along the bottom carries back, favourite, comments,
// like and share (back and share only for tip-offs and web pages). Own pages may call the
// application through the "ios:" bridge (login, payment).
//
// The page keeps what it was opened with (the target) apart from what the server sent (the
// article or tip-off); its kind follows the target alone.
//
// Pushed by the router, the related list of another article page or the search page; the
// navigation stack owns it. Once two pages lie above it, no gesture or animation can show it:
// its web view lets the engine page go (keeping its picture, scroll position and document), and
// brings it back as soon as the page is only one below the top again, so that it is loaded by
// the time a pop or a drag back shows it. Everything else (header, related list, bar with its
// like and favourite state) stays as it is. Request answers reach it only while it lives and has
// not left its stack. While it lives the page times the analytics event "MobClick_Web_Duration",
// labelled with its title. Tests reach its inner state through the friend `ArticlePageAccess`.

#include "common/WebBridge.h"
#include "components/ArticleActionBar.h"
#include "news/ItemListSource.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
class TapGestureRecognizer;
}  // namespace ui

namespace components {
class EmbeddedPlayer;
}  // namespace components

namespace news {

/// What a DetailTarget opens.
enum class DetailKind {
    Article,    ///< "article": GET "article?hash=", body, header, related list, full bar
    BreakNews,  ///< "breaknews": GET "clue/show", body, header, short bar
    Url,        ///< "url": the page at "con", no header, short bar
    OtherPage,  ///< any other type: the page at "con", header from the target, full bar
};
[[nodiscard]] DetailKind detailKindOf(const QString& type);

/// The header's measures for a title at a screen width: the title's height h and the height of
/// the whole header laid above the body, which starts below the source line (and below the
/// poster for a video) whatever the number of the title's lines.
struct HeaderMetrics {
    double titleHeight = 0;
    int headerHeight = 0;
};
[[nodiscard]] HeaderMetrics headerMetrics(const QString& title, bool hasVideo, double screenWidth);

/// The source line under the title: "<date>  <copyfrom>", or "<date>  Zovelle" without a source.
[[nodiscard]] QString sourceLine(const foundation::Dict& data);

/// What the page shares to one platform of the share card (tags 0 to 3): a web page ("type"
/// "url") its own address, anything else the common record table; platform 0 for other tags.
using components::ArticleShare;
[[nodiscard]] ArticleShare articleShareFor(int tag, const foundation::Dict& data);

class ArticlePageAccess;

class NewsDetailViewController : public ui::ViewController,
                                 public ui::WebViewDelegate,
                                 public ui::GestureRecognizerDelegate,
                                 public components::ArticleActionBarHost {
  public:
    static inline const QString kDurationEvent = QStringLiteral("MobClick_Web_Duration");
    static constexpr double kBarHeight = 50;

    /// A page that opens nothing; used for the class-wide payment return.
    NewsDetailViewController();
    /// The page for a DetailTarget ("type", "con", "catid", "title", ...) and a route type ("0").
    NewsDetailViewController(const foundation::Dict& data, const QString& type);
    ~NewsDetailViewController() override;

    void viewDidLoad() override;
    /// Hides the stack's bar; the page is no longer covered by a page it opened.
    void viewWillAppear(bool animated) override;
    /// Pauses the video when the page is only covered, else stops and discards it.
    void viewWillDisappear(bool animated) override;
    /// Leaving the navigation stack ends the page: answers that come later change nothing.
    void willMoveToParentViewController(ui::ViewController* parent) override;
    /// Lets the web content go once the page is covered and out of sight, and brings it back as
    /// soon as the page is on top again.
    void pagesAboveChanged() override;
    void viewDidDisappear(bool animated) override;
    UI_CLASS_NAME(NewsDetailViewController)

    /// What the page was opened with ("type", "con", "catid", "title", ...).
    [[nodiscard]] const foundation::Dict& target() const { return target_; }
    [[nodiscard]] DetailKind kind() const { return kind_; }

    // Class-wide state ---------------------------------------------------------------------------
    /// The return from a finished payment: the web view of the article page that started the
    /// payment (or, failing that, of the article page loaded last) shows the order page.
    void paySuccessBack();
    /// Loads the order page of the latest pay action into the current web view, if any.
    static void refreshUrl();
    /// The return from the login page that a web page asked for: reloads the page that "con"
    /// names in the given web view, with a fresh token for the broadcaster's own pages only.
    static void webLoginBack(const std::weak_ptr<void>& webView, const foundation::Dict& data);
    /// The web view the payment return reloads (held weakly).
    [[nodiscard]] static std::shared_ptr<ui::WebView> currentWebView();
    static void setCurrentWebView(const std::shared_ptr<ui::WebView>& webView);
    /// The order id of the latest pay action of an article page ("" until one came).
    [[nodiscard]] static QString payOrderId();
    /// The network kind, one of common/NetworkKind.h's; "" until the first report.
    [[nodiscard]] static QString networkKind();
    /// Back to the state of a fresh start (tests).
    static void resetClassState();

    /// The address a web page loads for "con": the broadcaster's own https (or development)
    /// pages get "__id" (the token, empty when logged out) and "_platform=ios"; others load as
    /// they are; anything but an http(s) address loads nothing (empty).
    [[nodiscard]] static QString pageAddress(const QString& con);
    /// The base address of article and tip-off bodies (the content server's root).
    [[nodiscard]] static QUrl bodyBaseURL();
    /// The picture list of the body from the script's answer ("src;src;..."): the sources in
    /// order, empty ones left out.
    [[nodiscard]] static std::vector<QString> pictureSources(const QString& scriptResult);

    // Bridge actions; each takes the whole bridge link as text.
    void openLoginView(const QString& bridgeText);
    void openPayView(const QString& bridgeText);

    // Action bar host ----------------------------------------------------------------------------
    /// Leaves the page; the video stops unless the page type says otherwise.
    void back() override;
    void barWillCoverPage() override;
    void sharePopupChanged(components::SharePopupState state) override;
    /// False once the page has left its navigation stack.
    [[nodiscard]] bool acceptsAnswers() const override { return !departed_; }

    // Web view delegate ---------------------------------------------------------------------------
    bool shouldStartLoad(ui::WebView& webView, const ui::WebNavigation& navigation) override;
    void didStartLoad(ui::WebView& webView) override;
    void didFinishLoad(ui::WebView& webView) override;
    void didFailLoad(ui::WebView& webView, const QString& error) override;

    // Gesture recognizer delegate -----------------------------------------------------------------
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;
    bool shouldRecognizeSimultaneouslyWith(ui::GestureRecognizer&,
                                           ui::GestureRecognizer&) override {
        return true;
    }

  private:
    friend class ArticlePageAccess;

    [[nodiscard]] std::shared_ptr<NewsDetailViewController> self();
    /// What the header and the bar show: the article or tip-off once it came, else the target.
    [[nodiscard]] const foundation::Dict& record() const {
        return article_.isEmpty() ? target_ : article_;
    }
    [[nodiscard]] static QString& payOrderIdRef();
    void checkNetworkChange();
    void reachabilityChanged();
    void initOverView();
    void addProgress();
    void addHeader();
    void handleSingleTap(const QPointF& locationInWebView);
    void playVideo();
    void initBottomView();
    void dismissPopup();
    /// Asks for the related items once the body of `bodyHeight` points has been laid out.
    void loadTuiJian(double bodyHeight);
    void initVideoPlayer();
    void initWebView();
    /// Asks the server for the article or the tip-off the target names.
    void requestContent();
    void showContent(const foundation::Dict& content);
    void showBody(const foundation::Dict& data);
    void addPictureTap();
    void buildPictureList();
    void turnIntoPlainPage();
    [[nodiscard]] double fittingHeight();
    void setProgress(double progress);
    void setControlsInert(bool inert);
    void showRelated(const foundation::Array& items, double bodyHeight);
    /// Lets the web content go or brings it back, as the page's place in the stack and its
    /// appearance say.
    void updateWebContent();
    void teardown();

    const foundation::Dict target_;  // what the page was opened with
    const DetailKind kind_;          // from the target's "type"
    QString selfType_;
    foundation::Dict article_;  // the server's article or tip-off; empty until it came
    bool timing_ = false;       // whether this page started the timed event

    std::shared_ptr<ui::WebView> webView_;
    std::shared_ptr<ui::View> overView_;
    std::shared_ptr<ui::ImageView> gifImageView_;
    std::shared_ptr<ui::View> progressView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> detail_;
    std::shared_ptr<ui::ImageView> videoImageView_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<components::EmbeddedPlayer> player_;
    std::shared_ptr<ui::TapGestureRecognizer> singleTap_;
    std::shared_ptr<ui::TapGestureRecognizer> dismissTap_;
    foundation::Array imagesArray_;      // {"img": source} per picture of the body
    std::vector<QString> imageSources_;  // the same sources, for matching a tapped picture

    std::shared_ptr<components::ArticleActionBar> actionBar_;
    common::WebBridge bridge_{QStringLiteral("NewsDetailViewController")};

    std::shared_ptr<ui::TableView> tableView_;
    // The related table's rows: the items as the related column of the item table.
    std::shared_ptr<ItemListSource> relatedRows_;
    foundation::Array dataArray_;

    bool isShowPhoto_ = false;
    bool isFirst_ = false;
    bool isAudio_ = false;
    bool followingLinks_ = false;  // the reader followed a link inside the article
    bool relatedAsked_ = false;
    bool departed_ = false;
    int headerHeight_ = 0;
};

}  // namespace news
