// The photo browser's bottom-bar actions on its gallery record: like, favourite, comments and
// share. Every action but share first asks the server whether the stored login is still valid.

#include "components/PhotoBrowerViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "common/Router.h"
#include "common/Toast.h"
#include "components/CatZanButton.h"
#include "components/CommListViewController.h"
#include "components/ComponentStyle.h"
#include "components/PopupPresenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace components {

using common::ApiRequest;
using common::FailureForm;
using foundation::Dict;
using foundation::HttpMethod;
using foundation::readString;
using kits::ShareKit;

namespace {

// Whole length of the pop in seconds. Its two keyframes take half each, so 0.125 s to grow to
// normal size and 0.125 s to overshoot.
constexpr double kFavouritePopSeconds = 0.25;

// Shows an answer's payload only when it is a non-empty string. A refusal whose data is a number,
// a map or nothing stays silent instead of raising an empty toast.
void toastData(const QVariant& data) {
    if (foundation::isString(data) && !data.toString().isEmpty())
        common::Toast::showText(data.toString());
}

}  // namespace

// --- Login check ------------------------------------------------------------------------------

void PhotoBrowerViewController::checkLogin(std::function<void()> loggedIn,
                                           std::function<void()> loggedOut) {
    // Only "status" counts: the check's answer carries the current hash, which is not stored.
    ApiRequest(HttpMethod::Get, QStringLiteral("user/checkhash"))
        .hashAsParameter()
        .keepStoredToken()
        .failureForm(FailureForm::LogOnly)
        .onSuccess([loggedIn = std::move(loggedIn)](const QVariant&, const Dict&) { loggedIn(); })
        .onRefused(
            [loggedOut = std::move(loggedOut)](const QVariant&, const Dict&) { loggedOut(); })
        .send();
}

// Where the logged-out branch of like, favourite and comments ends. No continuation is passed on,
// so the tapped action is not repeated from here after a login.
void PhotoBrowerViewController::presentLogin() {
    common::Router::instance().presentLogin(*this);
}

// --- Like ---------------------------------------------------------------------------------------

void PhotoBrowerViewController::likeClicked() {
    // The check answers later, so the like is sent from its callback and not from here. Both
    // callbacks keep the browser until then, because they touch its views and record.
    checkLogin(common::keep(this, [](PhotoBrowerViewController& browser) { browser.sendLike(); }),
               common::keep(this, [](PhotoBrowerViewController& browser) {
                   // The record did not change, so drawing from it puts the button back whatever
                   // look the tap left on it, before the login page covers the browser.
                   browser.showLikeFromRecord();
                   browser.presentLogin();
               }));
}

// Toggles the like according to the record. With the flag set it sends DELETE and stores "0" on
// success; with it clear it sends PUT and stores "1". The record changes only in the success
// handler, so a request that fails can be tried again with the same method.
void PhotoBrowerViewController::sendLike() {
    const bool liked = recordFlag(QStringLiteral("liked"));
    // The trailing pack swallows whatever arguments the failure callback passes, as redrawing from
    // the record needs none of them.
    const auto settle = [](PhotoBrowerViewController& browser, const auto&...) {
        browser.showLikeFromRecord();
    };
    ApiRequest(liked ? HttpMethod::Delete : HttpMethod::Put, QStringLiteral("article/like"))
        .hashInPath()
        .param(QStringLiteral("id"), readString(record_, QStringLiteral("id")))
        .param(QStringLiteral("catid"), readString(record_, QStringLiteral("catid")))
        .param(QStringLiteral("type"), readString(record_, QStringLiteral("type")))
        .failureForm(FailureForm::LogOnly)
        .onSuccess(common::keep(
            this,
            [liked](PhotoBrowerViewController& browser, const QVariant& data, const Dict&) {
                // Writes the opposite of the state the request was built from. `liked` was
                // captured by value, so this stays right even if the record was changed while the
                // request was under way.
                browser.record_.insert(QStringLiteral("liked"),
                                       liked ? QStringLiteral("0") : QStringLiteral("1"));
                browser.showLikeFromRecord();
                // The count is the number in the answer, not the old label plus or minus one.
                browser.like_num_->setText(QString::number(foundation::integerValue(data)));
            }))
        // A refused or lost request leaves the record as it was, and the button shows it again.
        .onRefused(
            common::keep(this,
                         [](PhotoBrowerViewController& browser, const QVariant& data, const Dict&) {
                             // A refusal may carry a message for the user, so it is shown before
                             // the button settles. A lost request has no such message and goes
                             // through `settle` alone.
                             toastData(data);
                             browser.showLikeFromRecord();
                         }))
        .onFailure(common::keep(this, settle))
        .send();
}

// Draws the heart and the colour of the count from the record, the one source for both. It uses
// the two views unchecked, so it may run only once the bar has been built.
void PhotoBrowerViewController::showLikeFromRecord() {
    const bool liked = recordFlag(QStringLiteral("liked"));
    button_4_->setIsZan(liked);
    like_num_->setTextColor(liked ? kAccentOrange : QColor(Qt::white));
}

// --- Favourite -----------------------------------------------------------------------------------

void PhotoBrowerViewController::collect() {
    // Nothing flips until the login check succeeds, so a logged-out tap leaves image, counter and
    // record as they were and only brings up the login page.
    checkLogin(
        common::keep(
            this,
            [](PhotoBrowerViewController& browser) {
                // The look flips at once; the answer settles it to what the server keeps.
                browser.button_2_->setImage(
                    QStringLiteral("zov_bt_fav1_%1").arg(2 - browser.favButtonStatus_ % 2));
                browser.popFavouriteButton();
                // Only the counter's parity matters to the image. At 0 the tap shows image 2 - 0 =
                // 2 and the counter becomes 1; at 1 it shows 2 - 1 = 1 and the counter becomes 2,
                // which counts as even again. The image must be chosen before this step, or it
                // would show the old state.
                ++browser.favButtonStatus_;
                browser.sendFavourite();
            }),
        common::keep(this, [](PhotoBrowerViewController& browser) { browser.presentLogin(); }));
}

// Sends the change the button already shows. The direction comes from the record and not from
// `favButtonStatus_`, which has already moved on by one; reading the counter here would turn an
// add into a removal.
void PhotoBrowerViewController::sendFavourite() {
    const bool favorited = recordFlag(QStringLiteral("favorited"));
    const auto settle = [](PhotoBrowerViewController& browser, const auto&...) {
        browser.showFavouriteFromRecord();
    };
    ApiRequest request(favorited ? HttpMethod::Delete : HttpMethod::Post,
                       QStringLiteral("favorite"));
    // The article's id travels as "articleid" here, while the like request names it "id".
    request.hashInPath().param(QStringLiteral("articleid"),
                               readString(record_, QStringLiteral("id")));
    // Adding also sends the fields that describe the article; a removal needs only its id.
    if (!favorited) {
        for (const char* key : {"title", "catid", "type", "url"}) {
            request.param(QString::fromLatin1(key), readString(record_, QString::fromLatin1(key)));
        }
    }
    // The browser is kept until the answer ran: its toast shows even after the browser closed.
    request.failureForm(FailureForm::LogOnly)
        .onSuccess(common::keep(
            this,
            [favorited](PhotoBrowerViewController& browser, const QVariant&, const Dict&) {
                // The record must change before the redraw below, which would otherwise take back
                // the flip the user has just seen.
                browser.record_.insert(QStringLiteral("favorited"),
                                       favorited ? QStringLiteral("0") : QStringLiteral("1"));
                browser.showFavouriteFromRecord();
                // `favorited` is the state before the request, so true means that the favourite
                // has just been removed.
                common::Toast::showText(favorited ? QStringLiteral("取消收藏")
                                                  : QStringLiteral("收藏成功"));
            }))
        .onRefused(common::keep(this, settle))
        .onFailure(common::keep(this, settle))
        .send();
}

// Settles both the image and the counter to the record, and so also undoes a flip that failed.
// Example: a tap moves the counter from 0 to 1 and shows image 2; the request is refused, the
// record still says no, and the counter returns to 0 with image 1. It also brings a counter of 2
// back to 0 after a removal.
void PhotoBrowerViewController::showFavouriteFromRecord() {
    favButtonStatus_ = recordFlag(QStringLiteral("favorited")) ? 1 : 0;
    button_2_->setImage(QStringLiteral("zov_bt_fav1_%1").arg(favButtonStatus_ == 1 ? 2 : 1));
}

// Shrinks the button to a tenth, grows it to normal and on to one and a half times its size, then
// drops the transform. The lambdas hold the button itself, so the animation does not depend on the
// browser.
void PhotoBrowerViewController::popFavouriteButton() {
    const auto button = button_2_;
    // A second tap may come while the last pop still runs; it is stopped first so that the two do
    // not fight over the transform.
    ui::Animation::removeAll(button.get());
    // The small start size is set outside any animation, so the first keyframe grows from 0.1 and
    // the shrinking is not seen.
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

void PhotoBrowerViewController::commentList() {
    checkLogin(
        common::keep(this,
                     [](PhotoBrowerViewController& browser) {
                         // The user may have left the page while the check ran. A browser without
                         // a navigation stack then opens nothing.
                         if (auto* stack = browser.navigationController()) {
                             stack->pushViewController(
                                 std::make_shared<CommListViewController>(browser.record_,
                                                                          QStringLiteral("photo")),
                                 true);
                         }
                     }),
        common::keep(this, [](PhotoBrowerViewController& browser) { browser.presentLogin(); }));
}

// --- Share ---------------------------------------------------------------------------------------

void PhotoBrowerViewController::share() {
    // Posts "0" while the card is up; `dismissPopup` posts the matching "1". Whatever closes the
    // card has to go through that method to keep the pair balanced.
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("0"));
    auto popup = std::make_shared<SamplePopupViewController>();
    // This pointer shares ownership with `self()` but points at the delegate base, so the card
    // holds the whole browser for as long as it holds its delegate.
    popup->setDelegate(std::shared_ptr<SamplePopupViewDelegate>(
        self(), static_cast<SamplePopupViewDelegate*>(this)));
    PopupPresenter::presentPopup(*this, popup, true,
                                 common::guard(this, [](PhotoBrowerViewController& browser) {
                                     // The cover appears only once the card has finished fading
                                     // in.
                                     browser.overView_->setHidden(false);
                                 }));
}

// Undoes the steps of `share`. The cover goes at once, while the card still takes its fade to
// disappear.
void PhotoBrowerViewController::dismissPopup() {
    overView_->setHidden(true);
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("1"));
    PopupPresenter::dismissPopup(*this, true);
}

// Closes the card for whichever button was tapped, then maps the button's tag to a share platform
// and hands over the record's content.
void PhotoBrowerViewController::ButtonClick(int tag, ui::Button&) {
    // Closing the card may release it, and with it the hold it has on this browser.
    const auto keep = self();
    dismissPopup();

    const QString description = readString(record_, QStringLiteral("description"));
    const QString shareURL = readString(record_, QStringLiteral("shareurl"));
    int platform = 0;
    QString text = description;
    switch (tag) {
        case SamplePopupViewController::kSinaWeibo:
            platform = ShareKit::kSinaWeibo;
            // Only this target carries the link inside the text as well as in `content.url`.
            text = description + shareURL;
            break;
        case SamplePopupViewController::kWeChatTimeline:
            platform = ShareKit::kWeChatTimeline;
            break;
        case SamplePopupViewController::kWeChatSession:
            platform = ShareKit::kWeChatSession;
            break;
        case SamplePopupViewController::kQQFriend:
            platform = ShareKit::kQQFriend;
            break;
        default:
            // Cancel and any tag without a platform end here, with the card closed and nothing
            // shared.
            return;
    }
    ShareKit::ShareContent content;
    content.text = text;
    if (const QString thumb = readString(record_, QStringLiteral("thumb")); !thumb.isEmpty())
        content.images << thumb;
    content.url = shareURL;
    content.title = readString(record_, QStringLiteral("title"));
    // The result handler captures only the platform, so its toast does not need the browser to be
    // alive. States other than success and failure show nothing.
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

}  // namespace components
