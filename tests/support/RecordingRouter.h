#pragma once
// A router for tests of single pages: it installs itself for its lifetime and records each
// operation a page asked for as one line ("newsDetail item id=7", "loginPreview"), opening
// nothing.
// Pages under test that present the login page get `presentLogin` recorded with the hand-back
// kept, so that a test can run it as a finished login would. With `pushes` set, `push` also
// pushes the page onto the stack on top of the screen, as the application's router does.

#include "common/Router.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace testing_support {

class RecordingRouter : public common::Router {
  public:
    /// Installs itself; with `pushPages`, `push` also pushes (see `pushes`).
    explicit RecordingRouter(bool pushPages = false)
        : pushes(pushPages),
          previous_(common::Router::isSet() ? &common::Router::instance() : nullptr) {
        common::Router::set(this);
    }
    ~RecordingRouter() override { common::Router::set(previous_); }
    RecordingRouter(const RecordingRouter&) = delete;
    RecordingRouter& operator=(const RecordingRouter&) = delete;

    /// The operations asked for so far, oldest first.
    QStringList calls;
    /// The page pushed or presented last through `push` or `presentModally`.
    std::shared_ptr<ui::ViewController> lastPage;
    /// Every page pushed or presented, oldest first.
    std::vector<std::shared_ptr<ui::ViewController>> pages;
    /// The hand-back of the latest `presentLogin`.
    std::function<void()> loginHandBack;
    /// Whether `loginGate` runs what it guards (as for a logged-in user) or opens the login.
    bool loggedIn = true;
    /// Whether `loginGate` asks the server as the application does, instead of `loggedIn`.
    bool checksWithServer = false;
    /// Whether `push` also pushes the page onto the stack on top, as the application does.
    bool pushes = false;

    /// Recorded as "push" and the page's class name.
    void push(const std::shared_ptr<ui::ViewController>& page) override {
        calls << QStringLiteral("push %1").arg(page ? page->className() : QString());
        lastPage = page;
        pages.push_back(page);
        if (ui::NavigationController* stack = stackOnTop(); pushes && stack != nullptr)
            stack->pushViewController(page, true);
    }
    void presentModally(const std::shared_ptr<ui::ViewController>& page, bool swipeBack) override {
        calls << QStringLiteral("presentModally %1").arg(swipeBack ? 1 : 0);
        lastPage = page;
        pages.push_back(page);
    }
    void loginGate(std::function<void()> open, common::LoginGateOptions options = {}) override {
        calls << QStringLiteral("loginGate");
        if (checksWithServer) {
            sendLoginCheck(std::move(open), std::move(options));
        } else if (loggedIn) {
            if (open) open();
        } else if (options.refused) {
            options.refused();
        } else {
            loginPreview();
        }
    }
    void loginPreview() override { calls << QStringLiteral("loginPreview"); }
    void presentLogin(ui::ViewController&, std::function<void()> loggedInBack) override {
        calls << QStringLiteral("presentLogin");
        loginHandBack = std::move(loggedInBack);
    }
    void newsDetail(const foundation::Dict& target, ContentPage page) override {
        calls << QStringLiteral("newsDetail %1%2").arg(name(page), describe(target));
    }
    void picturePreview(const foundation::Dict& response) override {
        calls << QStringLiteral("picturePreview%1").arg(describe(response));
    }
    void videoPreview(const foundation::Dict& target, ContentPage page) override {
        calls << QStringLiteral("videoPreview %1%2").arg(name(page), describe(target));
    }
    void audioPreview(const foundation::Dict& target, ContentPage page) override {
        calls << QStringLiteral("audioPreview %1%2").arg(name(page), describe(target));
    }
    void liveDetailPreview(const QString& liveID, const QString& imageURL,
                           const foundation::Dict&) override {
        calls << QStringLiteral("liveDetailPreview %1 %2").arg(liveID, imageURL);
    }
    void breakNewsView() override { calls << QStringLiteral("breakNewsView"); }
    void authorizationPreview() override { calls << QStringLiteral("authorizationPreview"); }
    void myLivePreview() override { calls << QStringLiteral("myLivePreview"); }
    void showScanView() override { calls << QStringLiteral("showScanView"); }
    void showShakeView(const QString& rockid) override {
        calls << QStringLiteral("showShakeView %1").arg(rockid);
    }
    void showNoStartShakeView(ShakeStatus status, const QString& timeStamp) override {
        calls << QStringLiteral("showNoStartShakeView %1 %2")
                     .arg(static_cast<int>(status))
                     .arg(timeStamp);
    }

  private:
    static QString name(ContentPage page) {
        return page == ContentPage::Item ? QStringLiteral("item") : QStringLiteral("column");
    }
    /// " key=value" for each key of a dictionary, sorted by key ("" when empty).
    static QString describe(const foundation::Dict& dict) {
        QString text;
        for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
            text += QStringLiteral(" %1=%2").arg(it.key(), it.value().toString());
        }
        return text;
    }

    common::Router* previous_;
};

}  // namespace testing_support
