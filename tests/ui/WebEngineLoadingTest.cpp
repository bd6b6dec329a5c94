// The web engine lives in a module of its own that the first web view loads: a process that
// makes no web view never maps it, the bridge scheme still reaches the engine in time, and the
// engine keeps its state in the data folder only. No OpenGL context is made before the engine
// loads. A web view makes its engine page some turns after it was made, once the engine is ready
// and the page it is in has slid in, and then does what it was asked meanwhile.

#include "tests/support/Alone.h"
#include "tests/support/UITest.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Idle.h"
#include "platform/ui/WindowHost.h"
#include "platform/web/WebContext.h"
#include "platform/web/WebView.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QStandardPaths>
#include <QWheelEvent>

#include <functional>
#include <mutex>
#include <thread>

namespace {

// Whether a library whose file name contains `name` is mapped into this process.
bool mapped(const QString& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return QString::fromUtf8(maps.readAll()).contains(name);
}

// The messages Qt logs while the object lives.
class QtMessages {
  public:
    QtMessages() {
        messages_ = &lines_;
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                if (messages_ != nullptr) messages_->append(text);
            });
    }
    ~QtMessages() {
        qInstallMessageHandler(previous_);
        messages_ = nullptr;
    }
    [[nodiscard]] const QStringList& lines() const { return lines_; }

  private:
    static inline QStringList* messages_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

class Recorder : public ui::WebViewDelegate {
  public:
    bool shouldStartLoad(ui::WebView&, const ui::WebNavigation& navigation) override {
        if (navigation.url.scheme() == QStringLiteral("ios")) ++bridgeNavigations;
        return true;
    }
    void didFinishLoad(ui::WebView&) override { ++finishes; }
    void didFailLoad(ui::WebView&, const QString&) override { ++failures; }
    int bridgeNavigations = 0;
    int finishes = 0;
    int failures = 0;
};

// A web view that says when it goes. (Nothing keeps a weak pointer to a view that goes in these
// tests, which would keep its memory: a sanitizer sees any later touch.)
class GoingWebView : public ui::WebView {
  public:
    GoingWebView(const QRectF& frame, bool& gone) : WebView(frame), gone_(gone) {}
    ~GoingWebView() override { gone_ = true; }

  private:
    bool& gone_;
};

class WebEngineLoadingTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        server_.Get("/page", [this](const httplib::Request& req, httplib::Response& res) {
            {
                const std::lock_guard lock(mutex_);
                userAgents_ << QString::fromStdString(req.get_header_value("User-Agent"));
            }
            res.set_content(
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>页</title>"
                "<style>body { margin: 0; } "
                "a { display: block; height: 100px; }</style>"
                "<script>localStorage.setItem('seen', '1'); document.cookie = 'visit=1; "
                "max-age=3600';"
                "</script></head><body><a href=\"ios:openLoginView\">登录</a></body></html>",
                "text/html; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    void TearDown() override {
        if (webView_) webView_->removeFromSuperview();
        webView_.reset();
        ui::WebContext::current()->releaseIdleProfiles();
        (void)waitFor([] { return false; }, 0.2);  // the engine's last writes to the data folder
        server_.stop();
        thread_.join();
        UITest::TearDown();
    }

    void showPage() {
        webView_ = ui::make<ui::WebView>(QRectF(0, 0, 375, 667));
        webView_->setDelegate(recorder_);
        window_->addSubview(webView_);
        webView_->load(pageURL());
        ASSERT_TRUE(waitFor([&] { return recorder_->finishes + recorder_->failures > 0; }));
        ASSERT_EQ(recorder_->finishes, 1);
    }

    [[nodiscard]] QUrl pageURL() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/page").arg(port_));
    }
    /// The user agent of each request for the page, in order.
    [[nodiscard]] QStringList userAgents() {
        const std::lock_guard lock(mutex_);
        return userAgents_;
    }

    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    QStringList userAgents_;
    int port_ = 0;
    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
    std::shared_ptr<ui::WebView> webView_;
};

TEST_F(WebEngineLoadingTest, TheFirstWebViewLoadsTheEngineAndTheBridgeSchemeIsRegisteredInTime) {
    // Run alone, the process has not loaded the engine yet.
    if (!testing_support::runAlone()) return;
    ASSERT_FALSE(ui::WebContext::engineLoaded());
    EXPECT_FALSE(mapped(QStringLiteral("libQt6WebEngineCore")));
    EXPECT_FALSE(mapped(QStringLiteral("libzovelle_web")));
    // The context the engine shares with is in place but not made: no OpenGL driver was
    // loaded at start.
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->isValid());
    EXPECT_FALSE(mapped(QStringLiteral("libGLX_mesa")));
    const QtMessages messages;
    ASSERT_NO_FATAL_FAILURE(showPage());
    EXPECT_EQ(QOpenGLContext::globalShareContext(), shared);
    EXPECT_TRUE(ui::WebContext::engineLoaded());
    EXPECT_TRUE(mapped(QStringLiteral("libQt6WebEngineCore")));
    EXPECT_TRUE(mapped(QStringLiteral("libzovelle_web")));
    EXPECT_TRUE(logged(QStringLiteral("web engine loaded in")));
    for (const QString& line : messages.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("scheme"), Qt::CaseInsensitive))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("AA_ShareOpenGLContexts"))) << line.toStdString();
    }

    // A bridge link still reaches the delegate and opens nothing.
    const QUrl shown = webView_->url();
    testing_support::EventGenerator::tap(QPointF(50, 50));
    ASSERT_TRUE(waitFor([&] { return recorder_->bridgeNavigations > 0; }));
    (void)waitFor([] { return false; }, 0.3);
    EXPECT_EQ(webView_->url(), shown);
    EXPECT_EQ(recorder_->finishes, 1);
}

TEST_F(WebEngineLoadingTest, ReadyingAheadWaitsForIdleOpensTheModuleOffTheMainThreadThenStarts) {
    if (!testing_support::runAlone()) return;
    ASSERT_FALSE(ui::WebContext::engineLoaded());
    ui::WebContext& web = *ui::WebContext::current();
    bool idle = false;
    int asked = 0;
    web.prepareEngineWhenIdle([&] {
        ++asked;
        return idle;
    });
    advance(2);  // a busy program: nothing is readied
    EXPECT_GE(asked, 10);
    EXPECT_FALSE(mapped(QStringLiteral("libzovelle_web")));

    idle = true;
    advance(0.4);  // three checks, an eighth of a second apart
    // The module opens on a thread of its own and reports back on the main thread.
    ASSERT_TRUE(waitFor([&] { return logged(QStringLiteral("module opened ahead")); }, 60));
    EXPECT_TRUE(mapped(QStringLiteral("libQt6WebEngineCore")));
    // The shared context is made on the main thread, not on that one.
    ASSERT_NE(QOpenGLContext::globalShareContext(), nullptr);
    EXPECT_FALSE(QOpenGLContext::globalShareContext()->isValid());
    EXPECT_FALSE(ui::WebContext::engineLoaded());
    // Busy again: the engine object waits for the next idle time, in a turn of its own.
    idle = false;
    advance(1);
    EXPECT_FALSE(ui::WebContext::engineLoaded());
    idle = true;
    advance(0.4);
    EXPECT_TRUE(ui::WebContext::engineLoaded());
    EXPECT_FALSE(web.enginePrepared());
    EXPECT_TRUE(logged(QStringLiteral("web engine loaded ahead")));
    // The engine's own start waits for an idle time that lasts two seconds (a touch starts the
    // count again), and never comes in the first ten seconds.
    advance(1.1);
    EXPECT_FALSE(web.enginePrepared());  // a short lull
    idle = false;
    advance(0.2);  // a touch
    idle = true;
    advance(2.5);
    EXPECT_FALSE(web.enginePrepared());  // quiet long enough, but within the first ten seconds
    advance(3);
    EXPECT_TRUE(web.enginePrepared());
    EXPECT_TRUE(logged(QStringLiteral("web engine ready ahead")));

    // The first page opens on the engine started ahead.
    ASSERT_NO_FATAL_FAILURE(showPage());
}

// The engine's start holds the main thread in one piece: it never begins shortly before a task
// is due, such as the news banner's next turn, but in a gap between them.
TEST_F(WebEngineLoadingTest, TheEnginesStartWaitsForAGapBeforeTheNextTask) {
    if (!testing_support::runAlone()) return;
    ui::WebContext& web = *ui::WebContext::current();
    web.prepareEngineWhenIdle([] { return true; });
    advance(0.4);
    ASSERT_TRUE(waitFor([&] { return logged(QStringLiteral("module opened ahead")); }, 60));

    // A banner that turns every 0.9 s: a one-shot task is always due within a second.
    double every = 0.9;
    int turns = 0;
    foundation::Timer banner;
    const std::function<void()> turn = [&] {
        ++turns;
        banner.start(every, false, turn);
    };
    banner.start(every, false, turn);
    advance(14);
    EXPECT_GE(turns, 14);
    EXPECT_FALSE(web.enginePrepared());

    // Turning every 3.5 s, it leaves gaps long enough.
    every = 3.5;
    advance(8);
    EXPECT_TRUE(web.enginePrepared());
}

// Input of one kind, sent the way it comes in: touches through the window, the wheel and keys
// through the window host.
struct QuietInput {
    const char* name;
    std::function<void(ui::WindowHost& host)> send;
};

void PrintTo(const QuietInput& input, std::ostream* os) {
    *os << input.name;
}

class WebEngineQuietTest : public WebEngineLoadingTest,
                           public ::testing::WithParamInterface<QuietInput> {};

// The engine's own start holds the main thread in one piece, so it waits until the reader has
// let the client be for two seconds: input that comes every 0.7 s, however briefly (a tap is
// down for a twentieth of a second), keeps it away until two seconds after the last one.
TEST_P(WebEngineQuietTest, InputEveryFewTenthsOfASecondKeepsTheEnginesStartUntilItStops) {
    if (!testing_support::runAlone()) return;
    ui::WebContext& web = *ui::WebContext::current();
    ui::WindowHost host;
    web.prepareEngineWhenIdle(ui::isIdle);
    advance(0.4);
    ASSERT_TRUE(waitFor([&] { return logged(QStringLiteral("module opened ahead")); }, 60));
    advance(0.4);
    ASSERT_TRUE(ui::WebContext::engineLoaded());

    // For thirty seconds, well past the first ten.
    foundation::RunLoop& loop = foundation::RunLoop::main();
    const double start = loop.now();
    while (loop.now() - start < 30) {
        const double sentAt = loop.now();
        GetParam().send(host);
        advance(0.7 - (loop.now() - sentAt));
        ASSERT_FALSE(web.enginePrepared()) << "started " << loop.now() - start << " s in";
    }
    ASSERT_TRUE(ui::secondsSinceInput().has_value());
    advance(1.8 - *ui::secondsSinceInput());
    EXPECT_FALSE(web.enginePrepared());
    advance(0.6);
    EXPECT_TRUE(web.enginePrepared());
    EXPECT_TRUE(logged(QStringLiteral("web engine ready ahead")));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, WebEngineQuietTest,
    ::testing::Values(QuietInput{"Taps",
                                 [](ui::WindowHost&) {
                                     testing_support::EventGenerator::tap({100, 300});
                                 }},
                      QuietInput{"WheelTurns",
                                 [](ui::WindowHost& host) {
                                     QWheelEvent event({100, 300}, {100, 300}, {}, {0, -120},
                                                       Qt::NoButton, Qt::NoModifier,
                                                       Qt::NoScrollPhase, false);
                                     QCoreApplication::sendEvent(&host, &event);
                                 }},
                      QuietInput{"KeyPresses",
                                 [](ui::WindowHost& host) {
                                     QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier,
                                                     QStringLiteral("a"));
                                     QCoreApplication::sendEvent(&host, &event);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebEngineLoadingTest, APageThatComesFirstEndsTheReadying) {
    if (!testing_support::runAlone()) return;
    ASSERT_FALSE(ui::WebContext::engineLoaded());
    ui::WebContext& web = *ui::WebContext::current();
    int asked = 0;
    web.prepareEngineWhenIdle([&] {
        ++asked;
        return false;  // never idle: the readying waits on
    });
    advance(0.5);
    ASSERT_GT(asked, 0);

    // A page opened meanwhile starts the engine itself; from then on nothing is checked, and no
    // check stays due (a check always due soon would keep the program from counting as idle).
    ASSERT_NO_FATAL_FAILURE(showPage());
    advance(0.3);
    const int afterPage = asked;
    advance(1);
    EXPECT_EQ(asked, afterPage);
}

// The turn that makes a web view (a tap that pushes a page) does nothing of the engine; the
// view makes its page later and then does what it was asked meanwhile, in the order asked.
TEST_F(WebEngineLoadingTest, AWebViewMakesItsPageLaterAndThenDoesWhatItWasAskedInOrder) {
    if (!testing_support::runAlone()) return;
    ASSERT_FALSE(ui::WebContext::engineLoaded());
    webView_ = ui::make<ui::WebView>(QRectF(0, 0, 375, 667));
    webView_->setDelegate(recorder_);
    window_->addSubview(webView_);
    QStringList made;
    webView_->whenPageMade(
        [&] { made << QStringLiteral("page made after %1 request(s)").arg(userAgents().size()); });
    webView_->setUserAgent(QStringLiteral("zovelle-test/1"));
    webView_->loadHTML(QStringLiteral("<title>先</title><p>先</p>"), pageURL());
    webView_->load(pageURL());
    EXPECT_FALSE(ui::WebContext::engineLoaded());
    EXPECT_TRUE(webView_->isWaitingForPage());
    EXPECT_TRUE(webView_->url().isEmpty());
    EXPECT_FALSE(webView_->canGoBack());
    EXPECT_TRUE(webView_->snapshot().isNull());

    ASSERT_TRUE(
        waitFor([&] { return recorder_->finishes > 0 && webView_->url() == pageURL(); }, 60));
    EXPECT_FALSE(webView_->isWaitingForPage());
    EXPECT_EQ(made, QStringList{QStringLiteral("page made after 0 request(s)")});
    EXPECT_EQ(webView_->title(), QStringLiteral("页"));
    EXPECT_EQ(userAgents(), QStringList{QStringLiteral("zovelle-test/1")});
    EXPECT_EQ(webView_->userAgent(), QStringLiteral("zovelle-test/1"));
    // Each of the engine's steps took a turn of its own, and was logged.
    EXPECT_TRUE(logged(QStringLiteral("web engine module opened for a page")));
    EXPECT_TRUE(logged(QStringLiteral("web engine loaded for a page")));
    EXPECT_TRUE(logged(QStringLiteral("web engine started for a page")));
    // Asked once the view has its page, it does it at once.
    bool ranAtOnce = false;
    webView_->whenPageMade([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
}

// While the page a web view is in slides in, what would hold the main thread long waits: the
// engine's own start, and the page's first drawing. Once the engine has started, the page is made
// and loads its document meanwhile, drawing it once the slide has ended.
TEST_F(WebEngineLoadingTest, AWebViewDrawsItsPageOnceThePageItIsInHasSlidIn) {
    if (!testing_support::runAlone()) return;
    ASSERT_FALSE(ui::WebContext::engineLoaded());
    ui::WebContext& web = *ui::WebContext::current();
    const auto slideIn = [&](const std::shared_ptr<ui::WebView>& webView) {
        const auto page = ui::make<ui::View>(QRectF(375, 0, 375, 667));
        window_->addSubview(page);
        ui::Animation::animate(0.3, [page] { page->setFrame(QRectF(0, 0, 375, 667)); });
        page->addSubview(webView);
        return page;
    };
    webView_ = ui::make<ui::WebView>(QRectF(0, 0, 375, 667));
    webView_->setDelegate(recorder_);
    const auto first = slideIn(webView_);
    webView_->load(pageURL());
    ASSERT_TRUE(waitFor([&] { return logged(QStringLiteral("module opened for a page")); }, 60));
    (void)waitFor([] { return false; }, 0.3);
    EXPECT_TRUE(webView_->isMoving());
    EXPECT_TRUE(webView_->isWaitingForPage());
    EXPECT_FALSE(web.enginePrepared());
    EXPECT_TRUE(userAgents().isEmpty());
    advance(0.4);  // the page has slid in
    EXPECT_FALSE(webView_->isMoving());
    ASSERT_TRUE(waitFor([&] { return recorder_->finishes > 0; }, 60));
    EXPECT_TRUE(web.enginePrepared());
    ASSERT_TRUE(waitFor([&] { return !webView_->snapshot().isNull(); }));

    // The engine has started: the next page loads while it slides in, and draws after.
    const auto second = ui::make<ui::WebView>(QRectF(0, 0, 375, 667));
    const auto secondRecorder = std::make_shared<Recorder>();
    second->setDelegate(secondRecorder);
    const auto sliding = slideIn(second);
    second->load(pageURL());
    ASSERT_TRUE(waitFor([&] { return secondRecorder->finishes > 0; }, 60));
    EXPECT_TRUE(second->isMoving());
    EXPECT_TRUE(second->isPageHidden());
    (void)waitFor([] { return false; }, 0.3);
    EXPECT_TRUE(second->snapshot().isNull());
    advance(0.4);
    EXPECT_TRUE(waitFor([&] { return !second->snapshot().isNull(); }));
    EXPECT_FALSE(second->isPageHidden());
    sliding->removeFromSuperview();
    first->removeFromSuperview();
}

// A web view that goes, or lets its engine side go, before its page came leaves nothing waiting:
// no engine starts for it, and a later view gets its page as usual.
TEST_F(WebEngineLoadingTest, AWebViewThatGoesBeforeItsPageCameLeavesNothingBehind) {
    if (!testing_support::runAlone()) return;
    ASSERT_FALSE(ui::WebContext::engineLoaded());
    {
        const auto gone = ui::make<ui::WebView>(QRectF(0, 0, 375, 667));
        window_->addSubview(gone);
        gone->load(pageURL());
        gone->removeFromSuperview();
    }
    const auto released = ui::make<ui::WebView>(QRectF(0, 0, 375, 667));
    released->setDelegate(recorder_);
    window_->addSubview(released);
    released->load(pageURL());
    released->releaseEngine();
    EXPECT_FALSE(released->isWaitingForPage());

    ASSERT_TRUE(waitFor([&] { return logged(QStringLiteral("module opened for a page")); }, 60));
    (void)waitFor([] { return false; }, 0.5);
    EXPECT_FALSE(ui::WebContext::engineLoaded());
    EXPECT_TRUE(userAgents().isEmpty());
    EXPECT_EQ(recorder_->finishes + recorder_->failures, 0);
    released->removeFromSuperview();

    ASSERT_NO_FATAL_FAILURE(showPage());
    EXPECT_EQ(userAgents().size(), 1);
}

// Where the engine's module is missing, a web view hands what it was asked over at once, to no
// page, in its turn of the steps. One of those calls may let the view go: what else it was asked
// goes with it, nothing touches it after, and the next view still gets its turn.
TEST_F(WebEngineLoadingTest, WithoutAnEngineAWebViewHandsOverWhatItWasAskedAndMayGoMeanwhile) {
    if (!testing_support::runAlone()) return;
    ASSERT_FALSE(ui::WebContext::engineLoaded());
    ui::WebContext::refuseEngineForTesting();
    QStringList ran;
    // The first view's owner lets it go from the first call it handed over.
    bool gone = false;
    auto page = ui::make<ui::View>(QRectF(0, 0, 375, 667));
    window_->addSubview(page);
    {
        const auto view = ui::make<GoingWebView>(QRectF(0, 0, 375, 667), gone);
        page->addSubview(view);
        view->load(pageURL());
        view->whenPageMade([&] {
            ran << QStringLiteral("first: let go");
            page->removeFromSuperview();
            page.reset();
        });
        view->whenPageMade([&] { ran << QStringLiteral("first: after it went"); });
    }
    webView_ = ui::make<ui::WebView>(QRectF(0, 0, 375, 667));
    webView_->setDelegate(recorder_);
    window_->addSubview(webView_);
    webView_->load(pageURL());
    webView_->whenPageMade([&] { ran << QStringLiteral("second"); });
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(webView_->isWaitingForPage());

    ASSERT_TRUE(waitFor([&] { return !webView_->isWaitingForPage(); }));
    EXPECT_TRUE(gone);
    // What the gone view was asked after the call that let it go never ran.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first: let go"), QStringLiteral("second")}));
    EXPECT_FALSE(webView_->isPageHidden());
    EXPECT_TRUE(webView_->snapshot().isNull());
    EXPECT_FALSE(ui::WebContext::engineLoaded());
    EXPECT_TRUE(userAgents().isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("no web engine")));
    // Asked from then on, a call runs at once.
    bool ranAtOnce = false;
    webView_->whenPageMade([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
}

// Asked for a script's answer or the user agent, a view that waits for its page makes it and hands
// over its calls first; when one of them lets the view go, the answer is empty and the gone view
// is touched no more.
TEST_F(WebEngineLoadingTest, WithoutAnEngineAViewThatGoesWhileAskedAnswersNothing) {
    if (!testing_support::runAlone()) return;
    ui::WebContext::refuseEngineForTesting();
    for (const bool agent : {false, true}) {
        SCOPED_TRACE(agent ? "user agent" : "script");
        bool gone = false;
        auto page = ui::make<ui::View>(QRectF(0, 0, 375, 667));
        window_->addSubview(page);
        GoingWebView* asked = nullptr;
        {
            const auto view = ui::make<GoingWebView>(QRectF(0, 0, 375, 667), gone);
            page->addSubview(view);
            view->load(pageURL());
            view->whenPageMade([&] {
                page->removeFromSuperview();
                page.reset();
            });
            asked = view.get();
        }
        ASSERT_TRUE(asked->isWaitingForPage());
        if (agent) {
            EXPECT_TRUE(asked->userAgent().isEmpty());
        } else {
            EXPECT_TRUE(asked->evaluateJavaScript(QStringLiteral("1 + 1")).isEmpty());
        }
        EXPECT_TRUE(gone);
    }
}

// The engine's helper processes below this one: one zygote for the renderers, and no second one
// for helpers without a sandbox, which would hold its own memory for the whole run.
TEST_F(WebEngineLoadingTest, TheEngineStartsOneZygote) {
    ASSERT_NO_FATAL_FAILURE(showPage());
    const QString parent = QString::number(QCoreApplication::applicationPid());
    int zygotes = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly)) continue;
        // pid (name) state ppid ...: the name may hold spaces, the fields after it do not.
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> rest = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        if (rest.size() < 2 || rest.at(1) != parent.toLatin1()) continue;
        const QList<QByteArray> arguments = command.readAll().split('\0');
        if (arguments.contains("--type=zygote")) {
            ++zygotes;
            EXPECT_FALSE(arguments.contains("--no-zygote-sandbox"));
        }
    }
    EXPECT_EQ(zygotes, 1);
}

TEST_F(WebEngineLoadingTest, TheEngineKeepsItsStateInTheDataFolderOnly) {
    const QString dataDir = foundation::Paths::dataDir();
    const QString profile =
        QStringLiteral("zovelle-") +
        QString::fromLatin1(
            QCryptographicHash::hash(dataDir.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
    ASSERT_NO_FATAL_FAILURE(showPage());
    EXPECT_EQ(webView_->evaluateJavaScript(QStringLiteral("localStorage.getItem('seen')")),
              QStringLiteral("1"));
    webView_->removeFromSuperview();
    webView_.reset();
    ui::WebContext::current()->releaseIdleProfiles();
    (void)waitFor([] { return false; }, 0.5);

    EXPECT_FALSE(QDir(dataDir + QStringLiteral("/web")).isEmpty());
    // Nothing of this data folder's profile under the user's folders.
    for (const auto location :
         {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation,
          QStandardPaths::AppLocalDataLocation, QStandardPaths::ConfigLocation}) {
        const QString outside =
            QStandardPaths::writableLocation(location) + QStringLiteral("/QtWebEngine/") + profile;
        EXPECT_FALSE(QFileInfo::exists(outside)) << outside.toStdString();
    }
}

}  // namespace
