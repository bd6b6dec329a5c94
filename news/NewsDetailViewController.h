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
// article or tip-off); its kind follows the target alone. It is the host of three parts and
// routes between them: ArticleWebContent (web view, overlay, progress, header, picture taps, the
// plain page after a followed link), ArticleRelated (the related list under the body) and
// ArticleVideo (poster, play button, player, network check); its bar is the content pages'
// ArticleActionBar.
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
#include "news/ArticleRelated.h"
#include "news/ArticleVideo.h"
#include "news/ArticleWebContent.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

#include <QString>

#include <memory>

namespace news {

/// What a DetailTarget opens.
enum class DetailKind {
    Article,    ///< "article": GET "article?hash=", body, header, related list, full bar
    BreakNews,  ///< "breaknews": GET "clue/show", body, header, short bar
    Url,        ///< "url": the page at "con", no header, short bar
    OtherPage,  ///< any other type: the page at "con", header from the target, full bar
};
[[nodiscard]] DetailKind detailKindOf(const QString& type);

/// What the page shares to one platform of the share card (tags 0 to 3): a web page ("type"
/// "url") its own address, anything else the common record table; platform 0 for other tags.
using components::ArticleShare;
[[nodiscard]] ArticleShare articleShareFor(int tag, const foundation::Dict& data);

class ArticlePageAccess;

class NewsDetailViewController : public ui::ViewController,
                                 public ArticleWebContentHost,
                                 public ArticleRelatedHost,
                                 public ArticleVideoHost,
                                 public components::ArticleActionBarHost {
  public:
    static inline const QString kDurationEvent = QStringLiteral("MobClick_Web_Duration");
    static constexpr double kBarHeight = 50;

    /// A page that opens nothing; used for the class-wide payment return.
    NewsDetailViewController();
    /// The page for a DetailTarget ("type", "con", "catid", "title", ...).
    explicit NewsDetailViewController(const foundation::Dict& data);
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
    /// What the header and the bar show: the article or tip-off once it came, else the target.
    [[nodiscard]] const foundation::Dict& record() const override {
        return article_.isEmpty() ? target_ : article_;
    }

    /// The parts, made when the view loads.
    [[nodiscard]] ArticleWebContent& web() const { return *web_; }
    [[nodiscard]] ArticleRelated& related() const { return *related_; }
    [[nodiscard]] ArticleVideo& video() const { return *video_; }
    /// The action bar; none until the page's content request was answered.
    [[nodiscard]] const std::shared_ptr<components::ArticleActionBar>& actionBar() const {
        return actionBar_;
    }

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
    /// Back to the state of a fresh start (tests).
    static void resetClassState();

    /// The address a web page loads for "con": the broadcaster's own https (or development)
    /// pages get "__id" (the token, empty when logged out) and "_platform=ios"; others load as
    /// they are; anything but an http(s) address loads nothing (empty).
    [[nodiscard]] static QString pageAddress(const QString& con);
    /// The base address of article and tip-off bodies (the content server's root).
    [[nodiscard]] static QUrl bodyBaseURL();

    // Bridge actions; each takes the whole bridge link as text.
    void openLoginView(const QString& bridgeText);
    void openPayView(const QString& bridgeText);

    // Action bar host ----------------------------------------------------------------------------
    /// Leaves the page; its video stops.
    void back() override;
    void barWillCoverPage() override;
    void sharePopupChanged(components::SharePopupState state) override;
    /// False once the page has left its navigation stack.
    [[nodiscard]] bool acceptsAnswers() const override { return !departed_; }

    // The parts' host ----------------------------------------------------------------------------
    bool shouldStartLoad(const ui::WebNavigation& navigation) override;
    void headerLaidOut(double posterTop) override;
    void bodyLaidOut(double bodyHeight) override;
    void becamePlainPage() override;
    void showPictures(const foundation::Array& pictures, int number) override;
    [[nodiscard]] bool followingLinks() const override;
    void relatedSettled() override;
    /// Whatever a related row opens, the page's video is only paused.
    void relatedRowTapped() override;

  private:
    friend class ArticlePageAccess;

    [[nodiscard]] std::shared_ptr<NewsDetailViewController> self();
    [[nodiscard]] static QString& payOrderIdRef();
    void initBottomView();
    /// Asks the server for the article or the tip-off the target names.
    void requestContent();
    void showContent(const foundation::Dict& content);
    /// Loads the web page the target names.
    void loadPage();
    void setControlsInert(bool inert);
    /// Lets the web content go or brings it back, as the page's place in the stack and its
    /// appearance say.
    void updateWebContent();
    void teardown();

    const foundation::Dict target_;  // what the page was opened with
    const DetailKind kind_;          // from the target's "type"
    foundation::Dict article_;       // the server's article or tip-off; empty until it came
    bool timing_ = false;            // whether this page started the timed event

    std::shared_ptr<ArticleWebContent> web_;
    std::shared_ptr<ArticleRelated> related_;
    std::shared_ptr<ArticleVideo> video_;
    std::shared_ptr<components::ArticleActionBar> actionBar_;
    common::WebBridge bridge_{QStringLiteral("NewsDetailViewController")};

    // Whether the page leaving the screen is only covered (its video pauses) rather than left.
    bool isShowPhoto_ = false;
    bool departed_ = false;
};

}  // namespace news
