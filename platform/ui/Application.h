#pragma once
// The application object: its delegate and life cycle, the icon badge, the status bar, URLs
// handed to other applications, and the background task. Touches that no view handles reach
// the delegate through it.

#include "platform/ui/View.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace ui {

class Window;

/// What the application tells its delegate. Every call has an empty default.
class ApplicationDelegate : public Responder {
  public:
    virtual bool didFinishLaunching(const QVariantMap& options) {
        (void)options;
        return true;
    }
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void didBecomeActive() {}
    virtual void willResignActive() {}
    virtual void willTerminate() {}
    /// A URL handed to this application (a payment return, a callback). True when handled.
    virtual bool openURL(const QUrl& url, const QString& sourceApplication) {
        (void)url;
        (void)sourceApplication;
        return false;
    }
    /// A universal link opened this application.
    virtual bool continueUserActivity(const QUrl& webpageURL) {
        (void)webpageURL;
        return false;
    }
    /// A remote notification arrived; `state` is "active", "inactive" or "background".
    virtual void didReceiveRemoteNotification(const QVariantMap& payload, const QString& state) {
        (void)payload;
        (void)state;
    }
};

enum class StatusBarStyle { Default, LightContent };

class Application : public Responder {
  public:
    /// The one application object.
    static Application& shared();

    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    [[nodiscard]] ApplicationDelegate* delegate() const { return delegate_.get(); }

    /// The application's own window, as its delegate made it (held weakly); the key window while
    /// none was set.
    [[nodiscard]] Window* window() const;
    void setWindow(std::weak_ptr<Window> window) { window_ = std::move(window); }

    [[nodiscard]] int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int badge) { badge_ = badge; }

    [[nodiscard]] bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    [[nodiscard]] StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style) { statusBarStyle_ = style; }

    /// Hands a URL to the system (another application, the browser). Goes to the handler that
    /// the platform's stand-ins install; logged otherwise.
    bool openURL(const QUrl& url);
    using URLHandler = std::function<bool(const QUrl&)>;
    void setURLHandler(URLHandler handler) { urlHandler_ = std::move(handler); }
    /// Whether a URL could be opened (an installed application's scheme).
    [[nodiscard]] bool canOpenURL(const QUrl& url) const;

    /// Background task bookkeeping: an id, ended by `endBackgroundTask`.
    int beginBackgroundTask();
    void endBackgroundTask(int id);
    [[nodiscard]] bool isInBackground() const { return inBackground_; }

    /// Life-cycle events, as the window host or the automation interface report them.
    void enterBackground();
    void enterForeground();

    [[nodiscard]] Responder* nextResponder() const override { return delegate_.get(); }

  private:
    std::shared_ptr<ApplicationDelegate> delegate_;
    std::weak_ptr<Window> window_;
    int badge_ = 0;
    bool statusBarHidden_ = false;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    URLHandler urlHandler_;
    int nextTask_ = 1;
    bool inBackground_ = false;
};

}  // namespace ui
