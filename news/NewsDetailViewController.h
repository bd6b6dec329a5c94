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
// Pushed by the router, the related list of another article page or the search page; the
// navigation stack owns it. Request answers keep the page alive until they have run; an answer
// that comes after the page has left its stack changes nothing. While it lives the page times the
// analytics event "MobClick_Web_Duration", labelled with its title.

#include "components/SamplePopupViewController.h"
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
class CatZanButton;
class KRVideoPlayerController;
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
/// the whole header laid above the body (h + 30, plus the poster for a video).
struct HeaderMetrics {
    double titleHeight = 0;
    int headerHeight = 0;
};
[[nodiscard]] HeaderMetrics headerMetrics(const QString& title, bool hasVideo, double screenWidth);

/// The source line under the title: "<date>  <copyfrom>", or "<date>  Zovelle" without a source.
[[nodiscard]] QString sourceLine(const foundation::Dict& data);

/// What the page shares to one platform of the share card (tags 0 to 3); empty platform for
/// every other tag.
struct ArticleShare {
    int platform = 0;
    QString text;
    QStringList images;
    QString url;
    QString title;
};
[[nodiscard]] ArticleShare articleShareFor(int tag, const foundation::Dict& data);

class NewsDetailViewController : public ui::ViewController,
                                 public ui::WebViewDelegate,
                                 public ui::GestureRecognizerDelegate,
                                 public components::SamplePopupViewDelegate {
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
    UI_CLASS_NAME(NewsDetailViewController)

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
    /// "wifinet", "3gnet" or "nonet"; "" until the first report.
    [[nodiscard]] static QString networkKind();
    /// Back to the state of a fresh start (tests).
    static void resetClassState();

    /// The address a web page loads for "con": the broadcaster's own https (or development)
    /// pages get "__id" (the token, empty when logged out) and "_platform=ios"; others load as
    /// they are; anything but an http(s) address loads nothing (empty).
    [[nodiscard]] static QString pageAddress(const QString& con);
    /// The base address of article and tip-off bodies (the content server's root).
    [[nodiscard]] static QUrl bodyBaseURL();

    // Network kind
    // ---------------------------------------------------------------------------------
    void checkNetworkChange();
    void reachabilityChanged();

    // Content (loading overlay, header, pictures, video)
    // ----------------------------------------------
    void initOverView();
    void addProgress();
    void addHeader();
    void handleSingleTap(const QPointF& locationInWebView);
    void playVideo();
    /// The picture list of the body from the script's answer ("src;src;..."): the sources in
    /// order, empty ones left out.
    [[nodiscard]] static std::vector<QString> pictureSources(const QString& scriptResult);

    // Web view delegate
    // -------------------------------------------------------------------------------
    bool shouldStartLoad(ui::WebView& webView, const ui::WebNavigation& navigation) override;
    void didStartLoad(ui::WebView& webView) override;
    void didFinishLoad(ui::WebView& webView) override;
    void didFailLoad(ui::WebView& webView, const QString& error) override;

    // Bridge
    // ---------------------------------------------------------------------------------------------
    void openLoginView(const QString& bridgeText);
    void openPayView(const QString& bridgeText);

    // Action bar
    // -----------------------------------------------------------------------------------------
    void initBottomView();
    void back();
    void collect();
    void commentList();
    void share();
    void dismissPopup();
    void showLog();
    void likeClicked();
    void ButtonClick(int tag, ui::Button& button) override;
    void changeNum(const QVariant& count);

    // Related list
    // -----------------------------------------------------------------------------------------
    /// Asks for the related items once the body of `bodyHeight` points has been laid out.
    void loadTuiJian(double bodyHeight);

    // Gesture recognizer delegate
    // --------------------------------------------------------------------------------
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;
    bool shouldRecognizeSimultaneouslyWith(ui::GestureRecognizer&,
                                           ui::GestureRecognizer&) override {
        return true;
    }

    // State, for tests
    // ---------------------------------------------------------------------------------------
    [[nodiscard]] const foundation::Dict& dataDic() const { return dataDic_; }
    [[nodiscard]] const QString& selfType() const { return selfType_; }
    [[nodiscard]] DetailKind kind() const {
        return detailKindOf(foundation::readString(dataDic_, QStringLiteral("type")));
    }
    [[nodiscard]] const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& overView() const { return overView_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& gifImageView() const {
        return gifImageView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::View>& progressView() const { return progressView_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& detailLabel() const { return detail_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& videoImageView() const {
        return videoImageView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    [[nodiscard]] const std::shared_ptr<components::KRVideoPlayerController>& videoController()
        const {
        return videoController_;
    }
    [[nodiscard]] const std::shared_ptr<ui::TapGestureRecognizer>& singleTap() const {
        return singleTap_;
    }
    [[nodiscard]] const std::shared_ptr<ui::View>& bottomView() const { return bottomView_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& commentNum() const { return comment_num_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& likeNum() const { return like_num_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& favouriteButton() const { return button_2_; }
    [[nodiscard]] const std::shared_ptr<components::CatZanButton>& likeButton() const {
        return button_4_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    [[nodiscard]] const foundation::Array& dataArray() const { return dataArray_; }
    [[nodiscard]] const foundation::Array& imagesArray() const { return imagesArray_; }
    [[nodiscard]] bool isShowPhoto() const { return isShowPhoto_; }
    [[nodiscard]] bool isFirst() const { return isFirst_; }
    [[nodiscard]] bool isAudio() const { return isAudio_; }
    [[nodiscard]] bool isFollowingLinks() const { return followingLinks_; }
    [[nodiscard]] int headerHeight() const { return headerHeight_; }
    [[nodiscard]] int favButtonStatus() const { return favButtonStatus_; }
    [[nodiscard]] bool isLikeInFlight() const { return likeInFlight_; }
    [[nodiscard]] bool isFavouriteInFlight() const { return favouriteInFlight_; }

  private:
    [[nodiscard]] std::shared_ptr<NewsDetailViewController> self();
    /// Whether the page has left its navigation stack.
    [[nodiscard]] bool isGone() const { return departed_; }
    [[nodiscard]] static QString& payOrderIdRef();
    void initVideoPlayer();
    void initWebView();
    void requestArticle();
    void requestTipOff();
    void showBody(const foundation::Dict& data);
    void addPictureTap();
    void buildPictureList();
    void turnIntoPlainPage();
    [[nodiscard]] double fittingHeight();
    void setProgress(double progress);
    void presentLogin(std::function<void()> loggedIn);
    void checkLogin(std::function<void()> loggedIn, std::function<void()> loggedOut);
    void sendLike();
    void showLikeFromRecord();
    void sendFavourite();
    void showFavouriteFromRecord();
    void popFavouriteButton();
    void setControlsInert(bool inert);
    [[nodiscard]] bool recordFlag(const QString& key) const;
    std::shared_ptr<ui::Button> addBarButton(const QRectF& frame, const QString& image,
                                             void (NewsDetailViewController::*action)());
    void showRelated(const foundation::Array& items, double bodyHeight);
    void teardown();

    foundation::Dict dataDic_;
    QString selfType_;
    bool timing_ = false;  // whether this page started the timed event

    std::shared_ptr<ui::WebView> webView_;
    std::shared_ptr<ui::View> overView_;
    std::shared_ptr<ui::ImageView> gifImageView_;
    std::shared_ptr<ui::View> progressView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> detail_;
    std::shared_ptr<ui::ImageView> videoImageView_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<components::KRVideoPlayerController> videoController_;
    std::shared_ptr<ui::TapGestureRecognizer> singleTap_;
    std::shared_ptr<ui::TapGestureRecognizer> dismissTap_;
    foundation::Array imagesArray_;      // {"img": source} per picture of the body
    std::vector<QString> imageSources_;  // the same sources, for matching a tapped picture

    std::shared_ptr<ui::View> bottomView_;
    std::shared_ptr<ui::Label> comment_num_;
    std::shared_ptr<ui::Label> like_num_;
    std::shared_ptr<ui::Button> button_2_;
    std::shared_ptr<components::CatZanButton> button_4_;
    std::shared_ptr<ui::Button> shareButton_;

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
    int favButtonStatus_ = 0;
    bool likeInFlight_ = false;
    bool favouriteInFlight_ = false;
    std::shared_ptr<int> observerToken_ = std::make_shared<int>(0);
};

}  // namespace news
