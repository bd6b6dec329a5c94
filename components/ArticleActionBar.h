#pragma once
// The action bar at the foot of a content page: back, favourite, comments with their count, like
// with its count, and share through the share card. Each members-only action first asks the
// server whether the stored login still holds and opens the login page when it does not. The
// record the bar acts on ("liked" and "favorited" read by their integer value) is the truth the
// buttons show again whenever a request ends; one like and one favourite request run at a time.
//
// Owned by its page, which adds `view()` where its layout wants it and gives the bar a host (held
// weakly) for what differs from page to page: leaving, being covered, the share card's states.
// Answers reach the bar only while its host lives and accepts them; a favourite's answer keeps
// the bar until it has run, so its toast shows even after the page closed.

#include "common/NotificationNames.h"
#include "components/SamplePopupViewController.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ui {
class Button;
class GestureRecognizerDelegate;
class Label;
struct Touch;
class View;
class ViewController;
}  // namespace ui

namespace components {

class CatZanButton;

/// What one share sends to one platform of the share card; platform 0 for a tag that shares
/// nothing (cancel, collect, unknown).
struct ArticleShare {
    int platform = 0;
    QString text;
    QStringList images;
    QString url;
    QString title;
};

/// The common share table of a record: tag 0 (Sina Weibo) sends `weiboLead` directly followed by
/// "shareurl", tags 1 to 3 (WeChat moments, WeChat friend, QQ friend) "description"; each sends
/// the picture address at `imageKey` (none when it is empty), the link "shareurl" and "title".
[[nodiscard]] ArticleShare recordShareFor(int tag, const foundation::Dict& record,
                                          const QString& weiboLead = QStringLiteral("title"),
                                          const QString& imageKey = QStringLiteral("thumb"));

/// Shares through the sharing kit: "分享成功" (and the platform's authorization forgotten) or
/// "分享失败" as a toast when the kit answers; nothing for platform 0.
void sendShare(const ArticleShare& share);

/// The share card's course, as the bar tells its host.
enum class SharePopupState {
    Opening,  ///< `share` was tapped; the card is about to show
    Open,     ///< the card is on screen
    Closing,  ///< the card is about to go (a card button, or a tap beside it)
    Closed,   ///< the card is gone
};

/// The page that carries a bar: what the bar asks of it.
class ArticleActionBarHost {
  public:
    virtual ~ArticleActionBarHost() = default;
    /// Leaves the page (the back button and the bar's left end).
    virtual void back() = 0;
    /// The bar is about to cover the page with the comment page, the login page or the share
    /// card: a page with a video pauses it then instead of stopping it.
    virtual void barWillCoverPage() {}
    /// The share card's course: what the page makes inert or covers meanwhile.
    virtual void sharePopupChanged(SharePopupState state) { (void)state; }
    /// Whether answers that come now may still change the page (false once it is leaving).
    [[nodiscard]] virtual bool acceptsAnswers() const { return true; }
};

/// How one page's bar looks and acts; `light()` is the bar of the article and programme pages,
/// `dark()` the bar over the photo browser's pictures.
struct ArticleActionBarOptions {
    /// The favourite button (second slot).
    bool favourite = true;
    /// The comments button with its count (third slot) and the like button with its count
    /// (fourth slot).
    bool commentsAndLike = true;

    double height = 50;
    QColor background;  ///< invalid: clear
    QColor separator;   ///< invalid: none; else a 1-point line along the top
    double backAreaWidth = 65;
    QString backImage;
    QString backHighlightedImage;  ///< empty: none
    QString favouriteImagePrefix;  ///< + "1" (not favourited) or "2" (favourited)
    QString commentsImage;
    QString likedImage;
    QString notLikedImage;
    QString shareImage;
    /// The share button's distance from the right edge and from the top.
    double shareInset = 55;
    double shareTop = 1;
    QColor countText;  ///< the comment count and the count of a record not liked
    QColor likedCountText;
    /// Accessibility identifiers "<prefix>.back", ".favourite", ".comments", ".like", ".share";
    /// empty: none.
    QString idPrefix;

    /// The comment page's kind; the count follows that kind's count notification.
    common::notifications::CommentCount commentKind = common::notifications::CommentCount::Article;
    /// The "type" an added favourite is sent with; empty: the record's "type". When set, a
    /// favourite taken out names it too (the server keeps live events apart from articles).
    QString favouriteType;
    /// An added favourite also sends the record's "thumb", the picture the favourites list shows.
    bool favouriteThumb = false;
    /// The share card carries the collect button, in the record's favourite look; a tap on it
    /// favourites or unfavourites the record as the favourite button does. For a page whose
    /// favourite lives in the card rather than on a bar.
    bool collectInCard = false;
    /// What a share card button shares (tags 0 to 3); the common record table by default.
    std::function<ArticleShare(int tag, const foundation::Dict& record)> shareFor =
        [](int tag, const foundation::Dict& record) { return recordShareFor(tag, record); };

    [[nodiscard]] static ArticleActionBarOptions light();
    [[nodiscard]] static ArticleActionBarOptions dark();
};

/// Which taps close the share card while it shows (`ArticleActionBar::closeCardOnTapBeside`).
enum class CardClosingTaps {
    /// Any tap but one on a view that takes its own taps (`touchOnOwnTapTarget`: a row, a
    /// picture, a button, the card's among them): a tap on the card's blank area closes it too.
    BesideTapTargets,
    /// Any tap beside the card, on whatever view of the page; the card keeps all of its taps.
    BesideTheCard,
};

/// Whether a touch began on a view that takes its own taps, a list row, a picture or a button (a
/// share card's among them), looking up from the view it hit to `top`: a tap beside the share
/// card that closes it leaves such touches alone.
[[nodiscard]] bool touchOnOwnTapTarget(const ui::Touch& touch, const ui::View* top);

class ArticleActionBar : public SamplePopupViewDelegate,
                         public std::enable_shared_from_this<ArticleActionBar> {
  public:
    /// A bar over `page` (whose stack the comment page is pushed on and over which the login
    /// page and the share card show) acting on `record`; `host` is usually the page itself.
    [[nodiscard]] static std::shared_ptr<ArticleActionBar> create(
        const std::shared_ptr<ui::ViewController>& page,
        const std::shared_ptr<ArticleActionBarHost>& host, ArticleActionBarOptions options,
        const foundation::Dict& record);
    ~ArticleActionBar() override;

    /// The bar's view, W wide and `options.height` high at the origin; the page places it.
    [[nodiscard]] const std::shared_ptr<ui::View>& view() const { return view_; }
    /// The record the actions act on and write "liked" and "favorited" into.
    [[nodiscard]] const foundation::Dict& record() const { return record_; }
    /// Lets the actions act on another record; what the bar shows stays as it is.
    void setRecord(const foundation::Dict& record) { record_ = record; }

    /// Leaves the page through the host.
    void back();
    /// Favourites or unfavourites the record after the login check.
    void collect();
    /// Opens the record's comments after the login check.
    void commentList();
    /// The like button's click handler (the button has already flipped its look).
    void likeClicked();
    /// Shows the share card over the page.
    void share();
    /// Closes the share card.
    void dismissPopup();
    /// Lets a tap on the page's view close the share card while it shows, the taps that `taps`
    /// names; the tap takes no touch from the views under it. Once per page.
    void closeCardOnTapBeside(CardClosingTaps taps = CardClosingTaps::BesideTapTargets);
    /// Presents the login page over the page.
    void showLog();
    /// Shows a new comment count (the object of a "ChangeComments_" notification).
    void changeNum(const QVariant& count);
    void ButtonClick(int tag, ui::Button& button) override;

    /// Whether answers may still change the bar: its host lives and accepts them.
    [[nodiscard]] bool acceptsAnswers() const;

    [[nodiscard]] const std::shared_ptr<ui::Button>& favouriteButton() const { return button_2_; }
    [[nodiscard]] const std::shared_ptr<CatZanButton>& likeButton() const { return button_4_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& commentNum() const { return comment_num_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& likeNum() const { return like_num_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }
    /// Counts favourite taps that passed the login check from the record's state (1 or 0); its
    /// parity chooses the favourite image.
    [[nodiscard]] int favButtonStatus() const { return favButtonStatus_; }
    [[nodiscard]] bool isLikeInFlight() const { return likeInFlight_; }
    [[nodiscard]] bool isFavouriteInFlight() const { return favouriteInFlight_; }

    /// Use `create`.
    ArticleActionBar(const std::shared_ptr<ui::ViewController>& page,
                     const std::shared_ptr<ArticleActionBarHost>& host,
                     ArticleActionBarOptions options, const foundation::Dict& record);

  private:
    void build();
    std::shared_ptr<ui::Button> addButton(const QRectF& frame, const QString& image,
                                          const QString& id, void (ArticleActionBar::*action)());
    std::shared_ptr<ui::Label> addCount(double x, const QString& text);
    [[nodiscard]] bool recordFlag(const QString& key) const;
    void checkLogin(std::function<void(ArticleActionBar&)> loggedIn,
                    std::function<void(ArticleActionBar&)> loggedOut);
    void settleAfterLostCheck();
    void sendLike();
    void likeSettled();
    void showLikeFromRecord();
    void sendFavourite();
    void showFavouriteFromRecord();
    void popFavouriteButton();
    void tellHost(SharePopupState state);

    std::weak_ptr<ui::ViewController> page_;
    std::weak_ptr<ArticleActionBarHost> host_;
    ArticleActionBarOptions options_;
    foundation::Dict record_;
    int favButtonStatus_ = 0;
    bool likeInFlight_ = false;
    bool favouriteInFlight_ = false;

    std::shared_ptr<ui::View> view_;
    std::shared_ptr<ui::Button> button_2_;
    std::shared_ptr<CatZanButton> button_4_;
    std::shared_ptr<ui::Label> comment_num_;
    std::shared_ptr<ui::Label> like_num_;
    std::shared_ptr<ui::Button> shareButton_;
    foundation::Subscription commentCount_;  ///< the count notification; ends with the bar
    std::shared_ptr<ui::GestureRecognizerDelegate> besideCard_;  ///< the tap's touch filter
};

}  // namespace components
