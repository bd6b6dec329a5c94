/*
 * Builds the row of buttons under an article and carries out their taps: back, favourite,
 * comments, like and share. The bar's own copy of the article record is the state behind the like
 * and favourite looks: requests are built from it, a success updates it, and the buttons are then
 * redrawn from it. Like, favourite and comments first pass `checkLogin`; sharing does not. The
 * share card reports its choice to `ButtonClick`, which closes the card and then favourites or
 * shares. Page and host are held weakly, so each use locks them first.
 */
#include "components/ArticleActionBar.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/Refusal.h"
#include "common/Router.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "components/CatZanButton.h"
#include "components/CommListViewController.h"
#include "components/ComponentStyle.h"
#include "components/PopupPresenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

namespace components {

using common::ApiRequest;
using common::FailureForm;
using foundation::Dict;
using foundation::HttpMethod;
using foundation::readString;
using kits::ShareKit;

namespace {

// Sizes are in points. A count spans y = 32 to 47 and so overlaps the lowest 13 points of a 45
// point button that starts at y = 0.
constexpr double kButtonSide = 45;
constexpr double kCountTop = 32;
constexpr double kCountHeight = 15;
constexpr double kFavouritePopSeconds = 0.25;

// Lets the tap beside the share card see touches only while the page shows a card, and of those
// the ones its `CardClosingTaps` names.
class BesideCard : public ui::GestureRecognizerDelegate {
  public:
    BesideCard(std::weak_ptr<ui::ViewController> page, CardClosingTaps taps)
        : page_(std::move(page)), taps_(taps) {}
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override {
        const auto page = page_.lock();
        if (!page) return false;
        const auto card = PopupPresenter::presentedPopup(*page);
        if (!card) return false;
        // The first mode ignores where the card lies and lets through touches that hit no cell,
        // image or control below the recognizer's view. The other mode goes by geometry alone: a
        // touch passes when its point in the page's view is outside the card's frame.
        if (taps_ == CardClosingTaps::BesideTapTargets)
            return !touchOnOwnTapTarget(touch, recognizer.view());
        return !card->view()->frame().contains(touch.locationIn(page->view().get()));
    }

  private:
    // Held weakly so that the tap's delegate does not keep a closed page alive; once the page is
    // gone, no touch is accepted.
    std::weak_ptr<ui::ViewController> page_;
    CardClosingTaps taps_;
};

}  // namespace

// Maps a button of the share card to what the share kit is to send. `weiboLead` and `imageKey` are
// keys into the record, not the text or the address themselves.
ArticleShare recordShareFor(int tag, const Dict& record, const QString& weiboLead,
                            const QString& imageKey) {
    const QString link = readString(record, QStringLiteral("shareurl"));
    ArticleShare share;
    switch (tag) {
        case SamplePopupViewController::kSinaWeibo:
            share.platform = ShareKit::kSinaWeibo;
            // The link is part of the Weibo text itself: a lead of "News " with the link L gives
            // "News L". The other platforms get the record's description as text; for all four the
            // link also goes out as the share's address.
            share.text = readString(record, weiboLead) + link;
            break;
        case SamplePopupViewController::kWeChatTimeline:
            share.platform = ShareKit::kWeChatTimeline;
            break;
        case SamplePopupViewController::kWeChatSession:
            share.platform = ShareKit::kWeChatSession;
            break;
        case SamplePopupViewController::kQQFriend:
            share.platform = ShareKit::kQQFriend;
            break;
        default:
            // A tag that is no platform, such as the card's favourite button, gives a default
            // share before any record text is put in.
            return {};
    }
    if (tag != SamplePopupViewController::kSinaWeibo)
        share.text = readString(record, QStringLiteral("description"));
    // Without a share picture the kit gets none rather than an empty address.
    if (const QString image = readString(record, imageKey); !image.isEmpty()) share.images << image;
    share.url = link;
    share.title = readString(record, QStringLiteral("title"));
    return share;
}

ArticleActionBarOptions ArticleActionBarOptions::light() {
    ArticleActionBarOptions options;
    options.background = common::kListBackground;
    options.backImage = QStringLiteral("zov_bt_back1_a");
    options.backHighlightedImage = QStringLiteral("zov_bt_back1_b");
    // A prefix, not a whole image name: the bar appends 1 for not favourite and 2 for favourite,
    // so both "zov_bt_fav2_1" and "zov_bt_fav2_2" have to exist.
    options.favouriteImagePrefix = QStringLiteral("zov_bt_fav2_");
    options.commentsImage = QStringLiteral("zov_bt_com2_a");
    options.likedImage = QStringLiteral("zov_bt_like_b");
    options.notLikedImage = QStringLiteral("zov_bt_like_a");
    options.shareImage = QStringLiteral("zov_bt_share1_a");
    options.countText = common::kDarkText;
    options.likedCountText = common::kAccentOrange;
    return options;
}

ArticleActionBarOptions ArticleActionBarOptions::dark() {
    ArticleActionBarOptions options;
    options.height = 51;
    options.separator = kBarSeparator;
    // The area must end before the favourite slot at 55 + gap. On a screen 320 points wide the gap
    // is 18.75 and that slot starts at 73.75, so 70 still fits; a wider area would come close to
    // it or overlap it.
    options.backAreaWidth = 70;
    options.backImage = QStringLiteral("zov_bt_back3_a");
    options.favouriteImagePrefix = QStringLiteral("zov_bt_fav1_");
    options.commentsImage = QStringLiteral("zov_bt_com1_a-1");
    options.likedImage = QStringLiteral("zov_bt_like2_b");
    options.notLikedImage = QStringLiteral("zov_bt_like2_a");
    options.shareImage = QStringLiteral("zov_bt_share2_a");
    options.countText = kOverlayText;
    options.likedCountText = common::kAccentOrange;
    return options;
}

// --- The bar -------------------------------------------------------------------------------------

std::shared_ptr<ArticleActionBar> ArticleActionBar::create(
    const std::shared_ptr<ui::ViewController>& page,
    const std::shared_ptr<ArticleActionBarHost>& host, ArticleActionBarOptions options,
    const Dict& record) {
    // Construction takes two steps because `shared_from_this` has no owner to return inside a
    // constructor. The buttons and the observer are therefore hooked up in `build`, once a shared
    // pointer holds the bar.
    auto bar = std::make_shared<ArticleActionBar>(page, host, std::move(options), record);
    bar->build();
    return bar;
}

ArticleActionBar::ArticleActionBar(const std::shared_ptr<ui::ViewController>& page,
                                   const std::shared_ptr<ArticleActionBarHost>& host,
                                   ArticleActionBarOptions options, const Dict& record)
    : page_(page), host_(host), options_(std::move(options)), record_(record) {}

ArticleActionBar::~ArticleActionBar() = default;

// The bar takes answers just as long as its host does; a host that is gone counts as a no.
bool ArticleActionBar::acceptsAnswers() const {
    const auto host = host_.lock();
    return host && host->acceptsAnswers();
}

// Flags are written back by this bar as the texts "0" and "1" and read here as numbers; any value
// but zero counts as set.
bool ArticleActionBar::recordFlag(const QString& key) const {
    return foundation::readInteger(record_, key) != 0;
}

// The accessibility identifier is set only when both the button's id and the options' prefix are
// there: the prefix "news" with the id "share" gives "news.share". An empty image leaves a clear
// button that still takes taps. The action is a member function, called on the bar through the
// guard.
std::shared_ptr<ui::Button> ArticleActionBar::addButton(const QRectF& frame, const QString& image,
                                                        const QString& id,
                                                        void (ArticleActionBar::*action)()) {
    auto button = ui::make<ui::Button>(frame);
    button->setBackgroundColor(QColor());
    if (!image.isEmpty()) button->setImage(image);
    if (!id.isEmpty() && !options_.idPrefix.isEmpty())
        button->setAccessibilityIdentifier(options_.idPrefix + u'.' + id);
    button->addTarget(
        common::guard(this, [action](ArticleActionBar& bar, ui::Control&) { (bar.*action)(); }),
        ui::Control::TouchUpInside);
    view_->addSubview(button);
    return button;
}

std::shared_ptr<ui::Label> ArticleActionBar::addCount(double x, const QString& text) {
    auto label = ui::make<ui::Label>(QRectF(x, kCountTop, kButtonSide, kCountHeight));
    label->setText(text);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setFont(common::captionFont());
    label->setTextColor(options_.countText);
    // The label lies over the lower edge of its button, so it must let touches through or taps on
    // the number would miss the button.
    label->setUserInteractionEnabled(false);
    return label;
}

// Lays out the bar for the current screen width. Favourite, comments and like exist only when the
// options ask for them, so `button_2_`, `button_4_`, `comment_num_` and `like_num_` may stay null,
// and code reachable without them has to test first.
void ArticleActionBar::build() {
    const double width = ui::Screen::main().width();
    view_ = ui::make<ui::View>(QRectF(0, 0, width, options_.height));
    view_->setBackgroundColor(options_.background);
    if (options_.separator.isValid()) {
        auto line = ui::make<ui::View>(QRectF(0, 0, width, 1));
        line->setBackgroundColor(options_.separator);
        view_->addSubview(line);
    }

    const auto backButton = addButton(QRectF(10, 4, kButtonSide, kButtonSide), options_.backImage,
                                      QStringLiteral("back"), &ArticleActionBar::back);
    if (!options_.backHighlightedImage.isEmpty())
        backButton->setImage(options_.backHighlightedImage, ui::Control::Highlighted);
    // The left end of the bar leads back as well.
    (void)addButton(QRectF(0, 0, options_.backAreaWidth, 50), QString(), QString(),
                    &ArticleActionBar::back);

    // Five slots run evenly from x = 10 to x = W - 10.
    const double gap = (width - 245) / 4;
    if (options_.favourite) {
        button_2_ = addButton(QRectF(55 + gap, 0, kButtonSide, kButtonSide), QString(),
                              QStringLiteral("favourite"), &ArticleActionBar::collect);
        showFavouriteFromRecord();
    }
    if (options_.commentsAndLike) {
        const double commentsX = 100 + 2 * gap;
        (void)addButton(QRectF(commentsX, 0, kButtonSide, kButtonSide), options_.commentsImage,
                        QStringLiteral("comments"), &ArticleActionBar::commentList);
        comment_num_ = addCount(commentsX, readString(record_, QStringLiteral("commentnum")));
        view_->addSubview(comment_num_);

        const double likeX = 145 + 3 * gap;
        like_num_ = addCount(likeX, readString(record_, QStringLiteral("likenum")));
        button_4_ = std::make_shared<CatZanButton>(QRectF(likeX, 0, kButtonSide, kButtonSide),
                                                   ui::namedImage(options_.likedImage),
                                                   ui::namedImage(options_.notLikedImage));
        if (!options_.idPrefix.isEmpty())
            button_4_->setAccessibilityIdentifier(options_.idPrefix + QStringLiteral(".like"));
        button_4_->setType(0);
        button_4_->setClickHandler(
            common::guard(this, [](ArticleActionBar& bar, CatZanButton&) { bar.likeClicked(); }));
        view_->addSubview(button_4_);
        // Added after the like button, so the number is drawn over the image and not behind it.
        view_->addSubview(like_num_);
        showLikeFromRecord();

        // The notification's name depends on the comment kind, so a bar follows only the counts
        // posted for its own kind. The callback uses a bare `this`, so the registration kept in
        // `commentCount_` must not outlive the bar.
        commentCount_ = foundation::NotificationCenter::defaultCenter().observe(
            common::notifications::changeComments(options_.commentKind),
            [this](const foundation::Notification& note) { changeNum(note.object); });
    }
    shareButton_ =
        addButton(QRectF(width - options_.shareInset, options_.shareTop, kButtonSide, kButtonSide),
                  options_.shareImage, QStringLiteral("share"), &ArticleActionBar::share);
}

void ArticleActionBar::back() {
    if (const auto host = host_.lock()) host->back();
}

// The posted object is the new count itself, not a difference; it replaces the label's text and
// leaves the record untouched.
void ArticleActionBar::changeNum(const QVariant& count) {
    if (comment_num_) comment_num_->setText(foundation::stringValue(count));
}

void ArticleActionBar::showLog() {
    const auto page = page_.lock();
    if (!page) return;
    // The host is told before the login page goes up, while its own page is still in front.
    if (const auto host = host_.lock()) host->barWillCoverPage();
    common::Router::instance().presentLogin(*page);
}

// --- Login check ---------------------------------------------------------------------------------

void ArticleActionBar::checkLogin(std::function<void(ArticleActionBar&)> loggedIn,
                                  std::function<void(ArticleActionBar&)> loggedOut) {
    common::LoginGateOptions options;
    options.refused = common::guard(
        this, [loggedOut = std::move(loggedOut)](ArticleActionBar& bar) { loggedOut(bar); });
    options.lost = common::guard(this, [](ArticleActionBar& bar) { bar.settleAfterLostCheck(); });
    options.failureForm = FailureForm::LogOnly;
    common::Router::instance().loginGate(
        common::guard(this,
                      [loggedIn = std::move(loggedIn)](ArticleActionBar& bar) { loggedIn(bar); }),
        std::move(options));
}

void ArticleActionBar::settleAfterLostCheck() {
    // Nothing was asked of the server: the buttons show the record again.
    if (button_4_) likeSettled();
    // The lost check does not say which button asked, so like and favourite are both put back.
    favouriteInFlight_ = false;
    if (button_2_) showFavouriteFromRecord();
}

// --- Like ----------------------------------------------------------------------------------------

void ArticleActionBar::likeClicked() {
    // One request at a time: the button takes no taps until the answer.
    likeInFlight_ = true;
    button_4_->setUserInteractionEnabled(false);
    checkLogin([](ArticleActionBar& bar) { bar.sendLike(); },
               [](ArticleActionBar& bar) {
                   bar.likeSettled();
                   bar.showLog();
               });
}

void ArticleActionBar::sendLike() {
    // The direction is fixed here, when the request is built: a liked article sends Delete, any
    // other sends Put. The callback captures this value, so the flag it writes is the opposite of
    // the one the request started from.
    const bool liked = recordFlag(QStringLiteral("liked"));
    // Takes any arguments, so that it fits the failure callback without naming what that passes.
    const auto settle = [](ArticleActionBar& bar, const auto&...) { bar.likeSettled(); };
    ApiRequest(liked ? HttpMethod::Delete : HttpMethod::Put, QStringLiteral("article/like"))
        .hashInPath()
        .param(QStringLiteral("id"), readString(record_, QStringLiteral("id")))
        .param(QStringLiteral("catid"), readString(record_, QStringLiteral("catid")))
        .param(QStringLiteral("type"), readString(record_, QStringLiteral("type")))
        .failureForm(FailureForm::LogOnly)
        .onSuccess(common::guard(
            this,
            [liked](ArticleActionBar& bar, const QVariant& data, const Dict&) {
                // The record must change before `likeSettled`, which redraws the button and the
                // number's colour from it. The number comes from the answer, not from adding or
                // subtracting one here.
                bar.record_.insert(QStringLiteral("liked"),
                                   liked ? QStringLiteral("0") : QStringLiteral("1"));
                bar.like_num_->setText(QString::number(foundation::integerValue(data)));
                bar.likeSettled();
            }))
        // A refused or lost request leaves the record as it was, and the button shows it again.
        .onRefused(common::guard(this,
                                 [](ArticleActionBar& bar, const QVariant& data, const Dict&) {
                                     common::showRefusal(data);
                                     bar.likeSettled();
                                 }))
        .onFailure(common::guard(this, settle))
        .send();
}

// Every way out of a like has to end here, be it success, refusal, failure, a logged-out user or a
// lost check; otherwise the button would go on ignoring taps.
void ArticleActionBar::likeSettled() {
    likeInFlight_ = false;
    button_4_->setUserInteractionEnabled(true);
    showLikeFromRecord();
}

void ArticleActionBar::showLikeFromRecord() {
    const bool liked = recordFlag(QStringLiteral("liked"));
    button_4_->setIsZan(liked);
    like_num_->setTextColor(liked ? options_.likedCountText : options_.countText);
}

// --- Favourite -----------------------------------------------------------------------------------

void ArticleActionBar::collect() {
    // A flag does the blocking, not a disabled button, because the share card also calls this and
    // the bar may then have no favourite button of its own.
    if (favouriteInFlight_) return;
    favouriteInFlight_ = true;
    checkLogin(
        [](ArticleActionBar& bar) {
            // The look flips at once; the answer settles it to what the server keeps.
            if (bar.button_2_) {
                // The suffix is that of the opposite state: status 0 gives 2 - 0 = 2, the
                // favourite image, and status 1 gives 2 - 1 = 1. This matches
                // `showFavouriteFromRecord`, which shows status + 1 for the state as it is.
                bar.button_2_->setImage(bar.options_.favouriteImagePrefix +
                                        QString::number(2 - bar.favButtonStatus_ % 2));
                bar.popFavouriteButton();
            }
            ++bar.favButtonStatus_;
            bar.sendFavourite();
        },
        [](ArticleActionBar& bar) {
            bar.favouriteInFlight_ = false;
            bar.showLog();
        });
}

void ArticleActionBar::sendFavourite() {
    // Read from the record and not from `favButtonStatus_`, which `collect` has already moved on;
    // the record still holds what the server last confirmed.
    const bool favorited = recordFlag(QStringLiteral("favorited"));
    const auto settle = [](ArticleActionBar& bar, const auto&...) {
        bar.favouriteInFlight_ = false;
        bar.showFavouriteFromRecord();
    };
    ApiRequest request(favorited ? HttpMethod::Delete : HttpMethod::Post,
                       QStringLiteral("favorite"));
    request.hashInPath().param(QStringLiteral("articleid"),
                               readString(record_, QStringLiteral("id")));
    if (!favorited) {
        // A type set in the options wins over the record's own. Removing a favourite sends a type
        // only when the options set one, so for such bars the adding and the removing request name
        // the same type.
        const QString type = options_.favouriteType.isEmpty()
                                 ? readString(record_, QStringLiteral("type"))
                                 : options_.favouriteType;
        request.param(QStringLiteral("title"), readString(record_, QStringLiteral("title")))
            .param(QStringLiteral("catid"), readString(record_, QStringLiteral("catid")))
            .param(QStringLiteral("type"), type)
            .param(QStringLiteral("url"), readString(record_, QStringLiteral("url")));
        if (options_.favouriteThumb)
            request.param(QStringLiteral("thumb"), readString(record_, QStringLiteral("thumb")));
    } else if (!options_.favouriteType.isEmpty()) {
        request.param(QStringLiteral("type"), options_.favouriteType);
    }
    // The bar is kept until the answer ran: its toast shows even after the page closed.
    request.failureForm(FailureForm::LogOnly)
        .onSuccess(common::keep(this,
                                [favorited](ArticleActionBar& bar, const QVariant&, const Dict&) {
                                    // The record goes first, since the redraw below reads it.
                                    // Starting from "0", a success stores "1", sets the status to
                                    // 1 and shows the image ending in 2, the one the tap had
                                    // already put up.
                                    bar.record_.insert(
                                        QStringLiteral("favorited"),
                                        favorited ? QStringLiteral("0") : QStringLiteral("1"));
                                    bar.favouriteInFlight_ = false;
                                    bar.showFavouriteFromRecord();
                                    common::Toast::showText(favorited ? QStringLiteral("取消收藏")
                                                                      : QStringLiteral("收藏成功"));
                                }))
        // A refusal keeps the record as it was; a favourite in the share card, whose button is
        // gone by then, shows the server's word as the only sign.
        .onRefused(common::keep(this,
                                [](ArticleActionBar& bar, const QVariant& data, const Dict&) {
                                    if (bar.options_.collectInCard) common::showRefusal(data);
                                    bar.favouriteInFlight_ = false;
                                    bar.showFavouriteFromRecord();
                                }))
        .onFailure(common::keep(this, settle))
        .send();
}

// Also sets the status back to 0 or 1, which undoes the early count in `collect` when a request is
// refused or fails. It works without a button too, as needed when favourites are kept in the share
// card.
void ArticleActionBar::showFavouriteFromRecord() {
    favButtonStatus_ = recordFlag(QStringLiteral("favorited")) ? 1 : 0;
    if (button_2_)
        button_2_->setImage(options_.favouriteImagePrefix + QString::number(favButtonStatus_ + 1));
}

// The button jumps to a tenth of its size, grows to full size in the first 0.125 seconds and to
// one and a half times in the second 0.125, then drops back to normal at the end. Callers must
// make sure that `button_2_` exists.
void ArticleActionBar::popFavouriteButton() {
    // The closures share this pointer, so the button outlives the animation even if the bar goes
    // first.
    const auto button = button_2_;
    ui::Animation::removeAll(button.get());
    // Without this the shrinking could itself be animated; the pop has to start from the small
    // size at once.
    ui::Animation::performWithoutAnimation(
        [button] { button->setTransform(QTransform::fromScale(0.1, 0.1)); });
    ui::Animation::animateKeyframes(
        kFavouritePopSeconds, 0, ui::Animation::CurveLinear,
        [button] {
            ui::Animation::addKeyframe(
                0, 0.5, [button] { button->setTransform(QTransform::fromScale(1.0, 1.0)); });
            ui::Animation::addKeyframe(
                0.5, 0.5, [button] { button->setTransform(QTransform::fromScale(1.5, 1.5)); });
        },
        [button](bool) { button->setTransform(QTransform()); });
}

// --- Comments ------------------------------------------------------------------------------------

void ArticleActionBar::commentList() {
    checkLogin(
        [](ArticleActionBar& bar) {
            // The page is locked only now, because it may have closed while the login check was
            // running.
            const auto page = bar.page_.lock();
            if (!page) return;
            if (const auto host = bar.host_.lock()) host->barWillCoverPage();
            // A page presented outside any stack (a photo browser over a page) opens none.
            if (page->navigationController() != nullptr) {
                common::Router::instance().push(std::make_shared<CommListViewController>(
                    bar.record_, bar.options_.commentKind));
            }
        },
        [](ArticleActionBar& bar) { bar.showLog(); });
}

void sendShare(const ArticleShare& share) {
    // Platform 0 stands for nothing to send, so a tag without a platform ends here quietly.
    if (share.platform == 0) return;
    ShareKit::ShareContent content;
    content.text = share.text;
    content.images = share.images;
    content.url = share.url;
    content.title = share.title;
    // Copied for the callback, which may run after the caller's share is gone. States other than
    // success and failure show no toast.
    const int platform = share.platform;
    ShareKit::shared().share(platform, content,
                             [platform](ShareKit::ShareState state, const QString&) {
                                 if (state == ShareKit::ShareState::Success) {
                                     common::Toast::showText(QStringLiteral("分享成功"));
                                     ShareKit::shared().cancelAuthorize(platform);
                                 } else if (state == ShareKit::ShareState::Fail) {
                                     common::Toast::showText(QStringLiteral("分享失败"));
                                 }
                             });
}

// --- Share ---------------------------------------------------------------------------------------

void ArticleActionBar::tellHost(SharePopupState state) {
    if (const auto host = host_.lock()) host->sharePopupChanged(state);
}

// The host hears Opening before the card is presented and Open once the presentation has finished.
// The "0" posted here is answered by the "1" in `dismissPopup`, so each way of closing the card
// should go through that method.
void ArticleActionBar::share() {
    const auto page = page_.lock();
    if (!page) return;
    if (const auto host = host_.lock()) host->barWillCoverPage();
    tellHost(SharePopupState::Opening);
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("0"));
    // A card that holds the favourite button is told the present state when it is made, so it is
    // built anew for each opening.
    auto popup = options_.collectInCard ? std::make_shared<SamplePopupViewController>(
                                              true, recordFlag(QStringLiteral("favorited")))
                                        : std::make_shared<SamplePopupViewController>();
    popup->setDelegate(shared_from_this());
    PopupPresenter::presentPopup(*page, popup, true, common::guard(this, [](ArticleActionBar& bar) {
        bar.tellHost(SharePopupState::Open);
    }));
}

void ArticleActionBar::dismissPopup() {
    tellHost(SharePopupState::Closing);
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("1"));
    const auto page = page_.lock();
    if (!page) return;
    // Closed is reported from the completion, after the card has left. With the page already gone
    // the host hears Closing only.
    PopupPresenter::dismissPopup(*page, true, common::guard(this, [](ArticleActionBar& bar) {
        bar.tellHost(SharePopupState::Closed);
    }));
}

void ArticleActionBar::closeCardOnTapBeside(CardClosingTaps taps) {
    const auto page = page_.lock();
    if (!page) return;
    besideCard_ = std::make_shared<BesideCard>(page_, taps);
    auto tap = std::make_shared<ui::TapGestureRecognizer>(common::guard(
        this, [](ArticleActionBar& bar, ui::GestureRecognizer&) { bar.dismissPopup(); }));
    // The tap only watches: the touch still reaches the view under it, so closing the card does
    // not swallow it. Which touches count is left to the delegate, which refuses all of them while
    // no card is shown.
    tap->setCancelsTouchesInView(false);
    tap->setDelegate(besideCard_);
    page->view()->addGestureRecognizer(tap);
}

// Climbs from the touched view towards `top`, which is itself not tested. A touch on a label
// inside a table cell is true because the climb meets the cell; one on a plain view directly in
// `top` is false, as is a touch whose view is gone.
bool touchOnOwnTapTarget(const ui::Touch& touch, const ui::View* top) {
    for (const ui::View* view = touch.view.lock().get(); view != nullptr && view != top;
         view = view->superview()) {
        if (dynamic_cast<const ui::TableViewCell*>(view) != nullptr ||
            dynamic_cast<const ui::ImageView*>(view) != nullptr ||
            dynamic_cast<const ui::Control*>(view) != nullptr) {
            return true;
        }
    }
    return false;
}

void ArticleActionBar::ButtonClick(int tag, ui::Button&) {
    // Closing the card may release it, and with it the hold it has on this bar.
    const auto keepAlive = shared_from_this();
    // The card starts to close before the choice is carried out, so a login page or share that
    // follows is not started with the card still fully open.
    dismissPopup();
    if (options_.collectInCard && tag == SamplePopupViewController::kCollect) {
        collect();
        return;
    }
    sendShare(options_.shareFor(tag, record_));
}

}  // namespace components
