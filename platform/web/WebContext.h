#pragma once
// The web side of the process: the register of live web views and the web engine, which lives in
// a module of its own (platform/web/WebEngine.h) that is loaded for the first web view, so that
// a start without a web page never maps it. Owned by main() (and by the test main), made
// right after the application object and destroyed before it: on destruction it tears down the
// engine side of every web view still alive, then the engine's profiles, so that no engine
// object outlives the application.
//
// The engine takes long to start (its libraries, the OpenGL driver, then its context and helper
// processes with the first profile), which the first web page would otherwise wait for. Once the
// program is idle after start-up, `prepareEngineWhenIdle` readies it ahead of time, each step in
// a turn of its own: the module is opened and the OpenGL driver loaded on a thread of their own,
// then the shared context and the engine object are made on the main thread, then the engine
// starts there (the only thread it can start on). That start cannot be split and holds the main
// thread for a tenth of a second or more, so it waits until the reader has let the client be for
// a while, never comes in the first seconds after start-up, when the reader begins to scroll and
// tap, and never shortly before a task is due.
//
// A web view asks for its engine page here (`makePageLater`) and gets it some turns later, so
// that the turn that made it (a tap that pushes a page) holds nothing of the engine: the module is
// opened on a thread of its own at once, and what runs on the main thread comes after that, a step
// a turn (the shared context and the engine object, the engine's own start, the page and its first
// load, the page's first drawing); the engine's own start and the page's first drawing, which
// hold the main thread long, wait until the view has stopped moving (the page it is in has slid
// in).

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QTimer;

namespace foundation {
class Timer;
}

namespace ui {

namespace engine {
class Engine;
}

class WebView;

class WebContext {
  public:
    /// Asks, before the application object is made, that OpenGL contexts share with one of the
    /// application's, as the web engine needs, without making that context at start: it is made
    /// when the engine's module opens (off the main thread when it opens ahead).
    static void shareOpenGLContexts();
    /// Sets every variable of the environment the web engine reads or writes, in main() before
    /// any thread of the process starts: adding a name grows the environment's array (it may move
    /// and the old one is freed) under whatever thread reads it, while replacing a value does
    /// not, so the engine's own writes as it loads and starts only replace. Run as root, the
    /// renderers go without their sandbox, which cannot start then. The engine is asked to start
    /// no helper process the client never uses: its second zygote, the one for helpers without a
    /// sandbox, holds 8 MB of its own for the whole run (should such a helper ever be needed,
    /// the engine starts it directly; the renderers' zygote, and their sandbox, stay as they
    /// are). The user's data and cache folders, which the engine's profile points elsewhere for
    /// a moment, are spelled out where they are unset.
    static void prepareEnvironment();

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
    /// Has this process go on as if the engine's module could not be loaded, as where it is
    /// missing: web views stay empty and hand what they were asked over at once. Before any web
    /// view loads the engine.
    static void refuseEngineForTesting();

    /// Readies the engine ahead of the first web view, in three steps that wait until `idle` has
    /// held at checks in a row, an eighth of a second apart, and no input has come for as long
    /// (`ui::secondsSinceInput`: a tap between two checks counts too): the module is opened and
    /// the OpenGL driver loaded on a thread of their own after three; the shared context and the
    /// engine object are made after three more; then the engine starts with the profile of the
    /// data folder after two seconds' worth, no sooner than ten seconds after this call and only
    /// while no task is due within a second (any busy check or input starts the count again). A
    /// web view made meanwhile loads the engine at once, as it would without this. Logs how long
    /// each step took and how long it held the main thread.
    void prepareEngineWhenIdle(std::function<bool()> idle);
    /// Whether the engine has been started ahead of the first web view.
    [[nodiscard]] bool enginePrepared() const { return prepared_; }

    /// Has a web view make its engine page later (`WebView::makeWaitingPage`), after the steps
    /// the engine still needs, each in a turn of its own: the module is opened on a thread of its
    /// own at once (unless it is open), then the shared context and the engine object are made,
    /// the engine starts with the profile of the data folder, and the waiting views make their
    /// pages, one a turn, in the order they asked; a page loads from then on, and draws
    /// (`WebView::showPage`, a turn of its own) once its view has stopped moving. The steps that
    /// hold the main thread long, the engine's own start and a page's first drawing, wait while a
    /// view is moving (`WebView::isMoving`: the page it is in slides in), for at most
    /// `kMovingWaitSeconds`. Logs how long each of the engine's steps held the main thread.
    void makePageLater(WebView& view);
    /// Forgets a view that waits for its page, or for its page to draw, no more (it went, or
    /// made its page at once).
    void forgetWaitingView(WebView& view);

    /// Seconds the steps for waiting views wait for them to stop moving, at most.
    static constexpr double kMovingWaitSeconds = 1.0;

    /// Releases every profile that no live web view uses (tests call it between cases).
    void releaseIdleProfiles();

    // Called by web views as they come and go.
    void attach(WebView* view);
    void detach(WebView* view);

  private:
    /// Runs `step` once `idle_` has held at `checks` checks in a row and no input has come for
    /// as long as they span.
    void whenIdle(int checks, std::function<void()> step);
    void checkIdle();
    /// How long the client has been quiet: idle at every check in a row, and without input
    /// (`ui::secondsSinceInput`), which a check may miss, for as long.
    [[nodiscard]] double quietSeconds() const;
    void loadPreparedEngine();
    void startPreparedEngine();
    /// The next step for the views waiting for their pages, at the next turn or after `ms`.
    void stepForPagesSoon(int ms = 0);
    void stepForPages();

    std::set<WebView*> views_;
    std::function<bool()> idle_;
    std::function<void()> idleStep_;
    std::unique_ptr<foundation::Timer> idleCheck_;
    int idleChecks_ = 0;
    int idleChecksNeeded_ = 0;
    double askedAt_ = 0;  // when the readying was asked for (run loop time)
    bool prepared_ = false;
    bool pageMade_ = false;          // a web view has made its page (and so started the engine)
    std::vector<WebView*> waiting_;  // views waiting for their pages, in the order they asked
    std::vector<WebView*> hidden_;   // views whose pages may not draw yet
    std::unique_ptr<QTimer> pageStep_;
    // Since when moving views have held the steps back, on the run loop's clock: the slides they
    // wait for run on it.
    std::optional<double> movingSince_;
    bool moduleAsked_ = false;  // the module's opening was asked for the waiting views
    bool moduleReported_ = false;
};

}  // namespace ui
