#pragma once
// The web side of the process: the register of live web views and the web engine, which lives in
// a module of its own (platform/web/WebEngine.h) that is loaded when the first web view is made,
// so that a start without a web page never maps it. Owned by main() (and by the test main), made
// right after the application object and destroyed before it: on destruction it tears down the
// engine side of every web view still alive, then the engine's profiles, so that no engine
// object outlives the application.

#include <set>

namespace ui {

namespace engine {
class Engine;
}

class WebView;

class WebContext {
  public:
    WebContext();
    ~WebContext();
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    /// The context main() made, or null when there is none (no web view can load then).
    [[nodiscard]] static WebContext* current();

    /// The web engine, loaded on the first call; null when its module cannot be loaded (the
    /// reason is logged, and web views stay empty).
    [[nodiscard]] static engine::Engine* engine();
    /// Whether this process has loaded the web engine.
    [[nodiscard]] static bool engineLoaded();

    /// Releases every profile that no live web view uses (tests call it between cases).
    void releaseIdleProfiles();

    // Called by web views as they come and go.
    void attach(WebView* view);
    void detach(WebView* view);

  private:
    std::set<WebView*> views_;
};

}  // namespace ui
