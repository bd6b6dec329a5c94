#pragma once
// The router: the one way a page, a component or a cell opens another page.
//
// - A page of the caller's OWN folder is made by the caller and opened with
//   `Router::instance().push(page)`, never with a push on a navigation controller. The push lands
//   on the stack on top of the screen: the outer navigation stack, or the stack the caller lives
//   in when that one is presented over it (the login, the lottery, the reporter verification).
//   Behind the login check it is `loginGate([] { Router::instance().push(page); })`, and a page
//   shown modally as the root of a stack of its own is `presentModally(page, swipeBack)`: what
//   happens besides the push stays visible where the page is opened.
// - A page of ANOTHER folder is opened with the operation named after it
//   (`Router::instance().newsDetail(...)`), since only the application knows its class. The login
//   page, where every folder sends a user, is always `loginPreview` or `presentLogin`.
//
// The application delegate implements every operation and installs itself with `Router::set()`
// when it is made. Until a router is installed, every operation does nothing; tests of a single
// page install tests/support/RecordingRouter.h, which records what was opened (and pushes it
// for real when asked to).
//
// Adding an operation: one virtual below with an empty body, and its override in
// app/AppDelegate.h and app/AppDelegateRouter.cpp, which alone knows the page classes.
// What a caller needs back (a login that finished) it hands in as a callback.

#include "common/ApiRequest.h"
#include "platform/foundation/Dict.h"

#include <QString>

#include <functional>
#include <memory>

namespace ui {
class NavigationController;
class ViewController;
}  // namespace ui

namespace common {

/// What a login check does when it does not open what it guards (`Router::loginGate`).
struct LoginGateOptions {
    /// Runs in place of the login page over the outer stack when the server does not confirm
    /// the session (a page that presents the login over itself, or resets a button first).
    std::function<void()> refused;
    /// Runs after a transport failure, once the failure has shown as `failureForm` says.
    std::function<void()> lost;
    /// How a transport failure shows.
    FailureForm failureForm = FailureForm::NetworkErrorToast;
};

class Router {
  public:
    virtual ~Router() = default;

    /// Installs the application's router; nullptr goes back to the one that does nothing.
    static void set(Router* router);
    /// The installed router; one that does nothing while none is installed.
    [[nodiscard]] static Router& instance();
    /// Whether a router other than the silent default is installed.
    [[nodiscard]] static bool isSet();
    /// The stack `push` lands on: the topmost navigation stack in the key window (one presented
    /// over the outer stack, or the outer stack itself); null without one.
    [[nodiscard]] static ui::NavigationController* stackOnTop();

    // Generic moves on the application's outer navigation stack ---------------------------------
    /// Pushes a page onto the stack on top of the screen (`stackOnTop`).
    virtual void push(const std::shared_ptr<ui::ViewController>& page) { (void)page; }
    /// Presents a page modally as the root of a new stack; `swipeBack` gives it the stack that
    /// pops with a swipe from the left edge.
    virtual void presentModally(const std::shared_ptr<ui::ViewController>& page, bool swipeBack) {
        (void)page;
        (void)swipeBack;
    }
    /// The login check, the one way a page asks whether the stored session is still valid: runs
    /// `open` once the server confirms it (GET "user/checkhash"; the answer's token is not
    /// stored), opens the login page (`loginPreview`) or runs `options.refused` otherwise.
    virtual void loginGate(std::function<void()> open, LoginGateOptions options = {}) {
        (void)open;
        (void)options;
    }

  protected:
    /// The check `loginGate` runs in the application: the request and the ends `options` name,
    /// the login page through the installed router when the session is refused.
    static void sendLoginCheck(std::function<void()> open, LoginGateOptions options);

  public:
    // Login --------------------------------------------------------------------------------------
    /// The login page, presented over the outer navigation stack.
    virtual void loginPreview() {}
    /// The login page presented over `presenter`; `loggedIn` runs once a login succeeded and the
    /// page closed (never when the user closed it without logging in).
    virtual void presentLogin(ui::ViewController& presenter, std::function<void()> loggedIn = {}) {
        (void)presenter;
        (void)loggedIn;
    }

    // Content ------------------------------------------------------------------------------------
    /// What a content operation opens: the page of one item, or of a whole column.
    enum class ContentPage { Item, Column };
    /// The article page for a DetailTarget, or a channel's list ("catid", "catname").
    virtual void newsDetail(const foundation::Dict& target, ContentPage page) {
        (void)target;
        (void)page;
    }
    /// The photo browser for a gallery answer.
    virtual void picturePreview(const foundation::Dict& response) { (void)response; }
    /// The video page, or a programme column's videos ("catid", "catname").
    virtual void videoPreview(const foundation::Dict& target, ContentPage page) {
        (void)target;
        (void)page;
    }
    /// The audio page of one programme, or of a whole audio column.
    virtual void audioPreview(const foundation::Dict& target, ContentPage page) {
        (void)target;
        (void)page;
    }
    /// The live event page.
    virtual void liveDetailPreview(const QString& liveID, const QString& imageURL,
                                   const foundation::Dict& shareData) {
        (void)liveID;
        (void)imageURL;
        (void)shareData;
    }

    // The user's pages ---------------------------------------------------------------------------
    /// The user's tip-offs, after the login check.
    virtual void breakNewsView() {}
    /// The reporter check, then the new live event form or the authorization page.
    virtual void authorizationPreview() {}
    /// The user's live events, after the login check.
    virtual void myLivePreview() {}

    // Scanning and activities --------------------------------------------------------------------
    virtual void showScanView() {}
    /// The shake activity with its id.
    virtual void showShakeView(const QString& rockid) { (void)rockid; }
    /// The situations of a shake activity its status page shows.
    enum class ShakeStatus {
        NotStarted,  ///< not started yet: the page shows its start time
        Over,        ///< over, found before shaking
        OverShaken,  ///< over, found by a shake
        Claimed,     ///< the prize claim was sent
    };
    /// The status page of a shake activity that has not started or has ended (`timeStamp`: its
    /// start, Unix seconds as text).
    virtual void showNoStartShakeView(ShakeStatus status, const QString& timeStamp) {
        (void)status;
        (void)timeStamp;
    }
};

}  // namespace common
