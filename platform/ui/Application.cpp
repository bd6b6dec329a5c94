/*
 * Holds the process-wide application object and turns outside events into delegate calls. The
 * background flag guards both transitions, so a repeated report of the same event does nothing.
 * URLs go to the installed handler, whose answer is returned, or are only logged.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"

namespace ui {

Application& Application::shared() {
    // Created on first use and not deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static Application* application = new Application();
    return *application;
}

Window* Application::window() const {
    if (const auto window = window_.lock()) return window.get();
    return Window::keyWindow();
}

bool Application::openURL(const QUrl& url) {
    if (urlHandler_) return urlHandler_(url);
    foundation::logLine(QStringLiteral("open URL (no handler): %1").arg(url.toString()));
    return false;
}

bool Application::canOpenURL(const QUrl& url) const {
    return url.isValid() && urlHandler_ != nullptr;
}

int Application::beginBackgroundTask() {
    return nextTask_++;
}

void Application::endBackgroundTask(int) {}

void Application::enterBackground() {
    if (inBackground_) return;
    // The delegate still reads isInBackground() as false here, and as true in
    // didEnterBackground().
    if (delegate_) delegate_->willResignActive();
    inBackground_ = true;
    if (delegate_) delegate_->didEnterBackground();
    // A process in the background may be ended without notice: nothing stays unwritten.
    (void)foundation::UserDefaults::standard().synchronize();
}

void Application::enterForeground() {
    if (!inBackground_) return;
    if (delegate_) delegate_->willEnterForeground();
    inBackground_ = false;
    if (delegate_) delegate_->didBecomeActive();
}

}  // namespace ui
