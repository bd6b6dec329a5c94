// The router's implementation (common::Router): every page opens the pages of other subsystems
// through these operations of the application delegate, and pushes its own folder's pages with
// `push`. Three routes first run the login check (loginGate).

#include "app/AppDelegate.h"

#include "app/KKNavigationController.h"
#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "components/PhotoBrowerViewController.h"
#include "live/AddLiveViewController.h"
#include "live/LiveDetailViewController.h"
#include "live/LiveViewController.h"
#include "media/AudioPreviewViewController.h"
#include "media/ColumVideoDetailViewController.h"
#include "media/VideoPreviewViewController.h"
#include "news/NewsBaseViewController.h"
#include "news/NewsDetailViewController.h"
#include "participation/BreakNewsTopViewController.h"
#include "participation/NoAuthorizationViewController.h"
#include "participation/ShakeStatusViewController.h"
#include "participation/ShakeViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "user/LoginViewController.h"

#include "app/ScanViewController.h"

namespace app {

using foundation::Dict;
using foundation::readString;

// The page goes onto the stack that stackOnTop finds. When there is none it goes onto the outer
// navigation controller, which holds the whole tab screen.
void AppDelegate::push(const std::shared_ptr<ui::ViewController>& page) {
    ui::NavigationController* stack = stackOnTop();
    (stack != nullptr ? stack : navigationController().get())->pushViewController(page, true);
}

// The page is made the root of a new navigation stack before it is shown, so it can push further
// pages without touching the stacks underneath. The outer navigation controller does the
// presenting.
void AppDelegate::presentModally(const std::shared_ptr<ui::ViewController>& page, bool swipeBack) {
    std::shared_ptr<ui::NavigationController> stack;
    // The two kinds of stack differ in class only: KKNavigationController when swiping back is
    // wanted, the plain ui::NavigationController otherwise.
    if (swipeBack) {
        stack = std::make_shared<KKNavigationController>(page);
    } else {
        stack = std::make_shared<ui::NavigationController>(page);
    }
    navigationController()->presentViewController(stack, true);
}

// Passes the action on to sendLoginCheck, which decides whether `open` runs. Callers therefore put
// everything that depends on a login inside `open`, not after this call.
void AppDelegate::loginGate(std::function<void()> open, common::LoginGateOptions options) {
    sendLoginCheck(std::move(open), std::move(options));
}

void AppDelegate::newsDetail(const Dict& target, ContentPage page) {
    // An Item hands the whole target to the detail page, while a Column uses just its catid and
    // catname.
    switch (page) {
        case ContentPage::Item:
            push(std::make_shared<news::NewsDetailViewController>(target));
            break;
        case ContentPage::Column:
            push(std::make_shared<news::NewsBaseViewController>(
                news::ChannelKind::Pushed, readString(target, QStringLiteral("catid")),
                readString(target, QStringLiteral("catname"))));
            break;
    }
}

void AppDelegate::picturePreview(const Dict& response) {
    // The argument is a complete response: the pictures and the title sit in its "data"
    // dictionary, not at the top level.
    const Dict data = foundation::readDict(response, QStringLiteral("data"));
    auto browser = components::PhotoBrowerViewController::createWithData(
        data, readString(data, QStringLiteral("title")));
    // The page number is set before the push, so the browser comes up on its first picture.
    browser->setCurrentPage(0);
    push(browser);
}

void AppDelegate::videoPreview(const Dict& target, ContentPage page) {
    // As in newsDetail, an Item passes the whole target on and a Column needs only its catid and
    // catname.
    switch (page) {
        case ContentPage::Item:
            push(std::make_shared<media::VideoPreviewViewController>(
                target, media::VideoPreviewViewController::OnBack::Release));
            break;
        case ContentPage::Column:
            push(std::make_shared<media::ColumVideoDetailViewController>(
                readString(target, QStringLiteral("catid")),
                readString(target, QStringLiteral("catname"))));
            break;
    }
}

// There is no switch here because one page class serves both cases; it receives `page` and tells
// them apart itself.
void AppDelegate::audioPreview(const Dict& target, ContentPage page) {
    push(std::make_shared<media::AudioPreviewViewController>(target, page));
}

// Shows the login over the whole application from the outer navigation controller, with nothing to
// run afterwards. presentLogin is the form for a caller that has a follow-up.
void AppDelegate::loginPreview() {
    presentModally(std::make_shared<user::LoginViewController>(), true);
}

// The given page presents the login itself, and `loggedIn` is moved into the login page. Left out,
// it is an empty function.
void AppDelegate::presentLogin(ui::ViewController& presenter, std::function<void()> loggedIn) {
    presenter.presentViewController(
        std::make_shared<KKNavigationController>(
            std::make_shared<user::LoginViewController>(std::move(loggedIn))),
        true);
}

void AppDelegate::breakNewsView() {
    // The lambda may run after this method has returned, so the bare `this` depends on the
    // delegate living as long as the process.
    loginGate([this] {
        push(std::make_shared<participation::BreakNewsTopViewController>(
            participation::BreakNewsTopViewController::Kind::Mine));
    });
}

// Decides who may create a live event, in two steps after the login check. A stored role other
// than 0 opens the form without asking the server. Otherwise the identity request is sent and its
// "verify" value picks the page. A failed or refused request opens nothing, since the failure form
// is silent and the refusal handler is empty.
void AppDelegate::authorizationPreview() {
    loginGate([this] {
        // The reporter gate: a stored non-zero role may create live events at once.
        const Dict record = foundation::UserDefaults::standard()
                                .dictionaryForKey(common::kUserInfoKey)
                                .value_or(Dict{});
        // Returning here saves the request for a user whose role is already known.
        if (foundation::readInteger(record, QStringLiteral("role")) != 0) {
            presentModally(std::make_shared<live::AddLiveViewController>(), true);
            return;
        }
        // The session goes with the question, so that the answer is about this user.
        common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("identity"))
            .hashAsParameter()
            .keepStoredToken()
            .failureForm(common::FailureForm::Silent)
            .onSuccess(common::guard(
                this,
                [](AppDelegate& app, const QVariant& data, const Dict&) {
                    const qint64 verify =
                        foundation::readInteger(data.toMap(), QStringLiteral("verify"));
                    // The answer 1 grants the role. It is raised before kRefreshMyView is posted,
                    // so pages that reload on that notification do so after the change, and the
                    // form opens last.
                    if (verify == 1) {
                        common::Helper::improveRole(QStringLiteral("1"));
                        foundation::NotificationCenter::defaultCenter().post(
                            common::notifications::kRefreshMyView);
                        app.presentModally(std::make_shared<live::AddLiveViewController>(), true);
                    } else if (verify == 0) {
                        // The answer 0 means the application is still under review, and the page
                        // is told so.
                        app.presentModally(
                            std::make_shared<participation::NoAuthorizationViewController>(
                                participation::NoAuthorizationViewController::Status::UnderReview),
                            true);
                    } else {
                        // Every value other than 0 and 1 lands here, and the page is made with its
                        // default status.
                        app.presentModally(
                            std::make_shared<participation::NoAuthorizationViewController>(), true);
                    }
                }))
            .onRefused([](const QVariant&, const Dict&) {})
            .send();
    });
}

// Opens without a login check, unlike myLivePreview, and hands the three values to the page
// unchanged.
void AppDelegate::liveDetailPreview(const QString& liveID, const QString& imageURL,
                                    const Dict& shareData) {
    push(std::make_shared<live::LiveDetailViewController>(liveID, imageURL, shareData));
}

void AppDelegate::myLivePreview() {
    // The page is made inside the lambda, so nothing is built unless the login check lets the
    // action run.
    loginGate([this] { push(std::make_shared<live::LiveViewController>(live::EventList::Mine)); });
}

// The scan page is pushed like an ordinary page, while the shake pages below are presented modally
// over everything.
void AppDelegate::showScanView() {
    auto scan = std::make_shared<ScanViewController>();
    scan->setTitle(QStringLiteral("扫一扫"));
    push(scan);
}

// Used when a shake round can be entered; showNoStartShakeView presents the page that shows a
// status instead.
void AppDelegate::showShakeView(const QString& rockid) {
    presentModally(std::make_shared<participation::ShakeViewController>(rockid), true);
}

void AppDelegate::showNoStartShakeView(ShakeStatus status, const QString& timeStamp) {
    presentModally(std::make_shared<participation::ShakeStatusViewController>(status, timeStamp),
                   true);
}

}  // namespace app
