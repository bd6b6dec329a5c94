#include "tests/support/AutomationClient.h"
#include "tests/support/UITest.h"

#include "platform/automation/AutomationServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Idle.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <thread>

using namespace ui;
using testing_support::AutomationClient;

namespace {

/// A view that shows a text and a named image, as labels and image views do.
class Caption : public View {
  public:
    Caption(const QRectF& frame, QString text, QString image = {})
        : View(frame), text_(std::move(text)), image_(std::move(image)) {}
    UI_CLASS_NAME(Caption)
    [[nodiscard]] QString displayedText() const override { return text_; }
    [[nodiscard]] QString displayedImageName() const override { return image_; }

  private:
    QString text_;
    QString image_;
};

class ListPage : public ViewController {
  public:
    UI_CLASS_NAME(ListPage)
    void motionShakeEnded() override { ++shakes; }
    int shakes = 0;
};

class RecordingDelegate : public ApplicationDelegate {
  public:
    void didEnterBackground() override { calls << "background"; }
    void willEnterForeground() override { calls << "foreground"; }
    bool openURL(const QUrl& url, const QString&) override {
        calls << "open " + url.toString();
        return true;
    }
    bool continueUserActivity(const QUrl& url) override {
        calls << "activity " + url.toString();
        return false;
    }
    void didReceiveRemoteNotification(const QVariantMap& payload, const QString& state) override {
        calls << QStringLiteral("push %1 %2").arg(payload.value("id").toString(), state);
    }
    QStringList calls;
};

// The server answers only once the main thread did the work, and the main thread of a test is
// the test itself: requests go out from a helper thread while this one processes events.
class AutomationTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        foundation::RunLoop::main().useRealClock();
        port_ = server_.start(0);
        ASSERT_GT(port_, 0);
        client_.emplace(port_);
    }

    void TearDown() override {
        server_.stop();
        Application::shared().setDelegate(nullptr);
        // Animations end on the real clock; let them, so the next test starts quiet.
        waitFor([] { return Animation::runningCount() == 0; }, 5);
        UITest::TearDown();
    }

    /// Runs a request on a helper thread and processes events here until it is answered.
    template <typename Call>
    auto request(Call call) {
        using Result = decltype(call(*client_));
        std::optional<Result> result;
        std::atomic<bool> done = false;
        std::thread worker([&] {
            result.emplace(call(*client_));
            done = true;
        });
        waitFor([&] { return done.load(); }, 60);
        worker.join();
        return *result;
    }

    /// A caption in the view that records its taps under its id.
    View& addTappable(View& parent, const QRectF& frame, const QString& id) {
        auto caption = make<Caption>(frame, id);
        caption->setAccessibilityIdentifier(id);
        caption->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(
            [this, id](GestureRecognizer&) { tapped_ << id; }));
        parent.addSubview(caption);
        return *caption;
    }

    /// A page with a panel that holds a caption counting its taps (id "title") and a hidden one;
    /// below them a tile whose lower half an opaque bar drawn later covers; at the side an icon
    /// under a clear, larger view that takes its touches.
    std::shared_ptr<ListPage> showPage() {
        auto page = std::make_shared<ListPage>();
        show(page);
        auto panel = make<View>(QRectF(10, 100, 300, 200));
        panel->setAccessibilityIdentifier("panel");
        page->view()->addSubview(panel);
        auto title =
            make<Caption>(QRectF(20, 30, 100, 40), QStringLiteral("今日头条"), "icon_news");
        title->setAccessibilityIdentifier("title");
        title->addGestureRecognizer(
            std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { ++titleTaps_; }));
        panel->addSubview(title);
        auto hidden = make<Caption>(QRectF(0, 0, 50, 50), QStringLiteral("secret"));
        hidden->setHidden(true);
        hidden->setAccessibilityIdentifier("hidden");
        panel->addSubview(hidden);
        addTappable(*panel, QRectF(150, 120, 100, 60), QStringLiteral("tile"));
        addTappable(*page->view(), QRectF(0, 240, 375, 60), QStringLiteral("bar"))
            .setBackgroundColor(Qt::white);
        addTappable(*panel, QRectF(260, 20, 30, 30), QStringLiteral("icon"));
        addTappable(*panel, QRectF(250, 10, 50, 50), QStringLiteral("glass"));
        return page;
    }

    automation::AutomationServer server_;
    int port_ = 0;
    std::optional<AutomationClient> client_;
    int titleTaps_ = 0;
    QStringList tapped_;
};

TEST_F(AutomationTest, TreeDescribesEveryViewInWindowPoints) {
    showPage();
    const QJsonObject tree = request([](const AutomationClient& c) { return c.tree(); });
    EXPECT_EQ(tree.value("class").toString(), "Screen");
    const QJsonArray windows = tree.value("children").toArray();
    ASSERT_FALSE(windows.isEmpty());
    EXPECT_EQ(windows[0].toObject().value("class").toString(), "Window");

    const auto title = AutomationClient::findByText(tree, QStringLiteral("今日头条"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->value("class").toString(), "Caption");
    EXPECT_EQ(AutomationClient::frameOf(*title), QRectF(30, 130, 100, 40));
    EXPECT_EQ(title->value("image").toString(), "icon_news");
    EXPECT_EQ(title->value("id").toString(), "title");
    EXPECT_FALSE(title->value("hidden").toBool());
    EXPECT_FALSE(title->contains("controller"));

    const auto hidden = AutomationClient::findById(tree, "hidden");
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->value("hidden").toBool());
    const auto root = AutomationClient::findNode(
        tree, [](const QJsonObject& node) { return node.contains("controller"); });
    ASSERT_TRUE(root);
    EXPECT_EQ(root->value("controller").toString(), "ListPage");
    EXPECT_EQ(AutomationClient::frameOf(*root), QRectF(0, 0, 375, 667));
}

TEST_F(AutomationTest, TapsGoThroughHitTesting) {
    struct Case {
        const char* name;
        QJsonObject body;
        int status;
        int taps;
    };
    const Case cases[] = {
        {"by id", {{"id", "title"}}, 200, 1},
        {"by text", {{"text", "今日头条"}}, 200, 1},
        {"at a point", {{"x", 50}, {"y", 150}}, 200, 1},
        {"at a point beside it", {{"x", 200}, {"y", 150}}, 200, 0},
        {"unknown id", {{"id", "nothing"}}, 404, 0},
        {"hidden view", {{"text", "secret"}}, 404, 0},
        {"nothing to tap", {{"what", 1}}, 400, 0},
    };
    showPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        titleTaps_ = 0;
        const auto result =
            request([&](const AutomationClient& a) { return a.post("/tap", c.body); });
        EXPECT_EQ(result.status, c.status) << result.body.constData();
        if (c.status != 200) {
            EXPECT_FALSE(result.error().isEmpty());
        }
        EXPECT_EQ(titleTaps_, c.taps);
    }
}

// A view found by id or text is tapped where a person sees it: a tile whose centre lies under an
// opaque bar (a list row under the tab bar) is tapped on its uncovered part, rather than the bar
// taking a tap meant for it. A clear view over an icon (a larger touch area) takes the icon's
// tap, as it takes a finger's. The answer names the view the touch landed on and its holders.
TEST_F(AutomationTest, TapsByIdReachTheViewPastViewsCoveringIt) {
    struct Case {
        const char* name;
        QJsonObject body;
        int status;
        QStringList tapped;
    };
    const Case cases[] = {
        {"centre covered", {{"id", "tile"}}, 200, {"tile"}},
        {"centre covered, by text", {{"text", "tile"}}, 200, {"tile"}},
        {"at a point on the bar", {{"x", 210}, {"y", 270}}, 200, {"bar"}},
        {"under a clear view", {{"id", "icon"}}, 200, {"glass"}},
    };
    showPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tapped_.clear();
        const auto result =
            request([&](const AutomationClient& a) { return a.post("/tap", c.body); });
        EXPECT_EQ(result.status, c.status) << result.body.constData();
        EXPECT_EQ(tapped_.join(" "), c.tapped.join(" "));
        const QJsonArray touched = result.json().value("touched").toArray();
        ASSERT_FALSE(touched.isEmpty()) << result.body.constData();
        EXPECT_EQ(touched.first().toString(), "Caption#" + c.tapped.join(""));
        EXPECT_EQ(touched.last().toString(), "Window");
    }
}

// A view of which nothing shows is first scrolled into sight in the lists that hold it, clipped
// or not, as a person scrolls to a row before tapping it; one that no scrolling brings out (off
// the screen outside any list, or all under an opaque view) answers 404 instead of the tap
// landing off the screen or on what hides it.
TEST_F(AutomationTest, TapsByIdScrollToAViewOfWhichNothingShowsOrAnswer404) {
    auto page = std::make_shared<ListPage>();
    show(page);
    std::vector<std::shared_ptr<ScrollView>> lists;
    for (const bool clips : {true, false}) {
        auto list = make<ScrollView>(QRectF(clips ? 0 : 190, 100, 185, 200));
        list->setContentSize(QSizeF(185, 900));
        list->setClipsToBounds(clips);
        page->view()->addSubview(list);
        addTappable(*list, QRectF(10, 650, 100, 60), clips ? "clipped row" : "row");
        lists.push_back(list);
    }
    addTappable(*page->view(), QRectF(10, 900, 100, 60), QStringLiteral("off the screen"));
    addTappable(*page->view(), QRectF(10, 400, 100, 40), QStringLiteral("under the bar"));
    addTappable(*page->view(), QRectF(0, 380, 375, 100), QStringLiteral("bar"))
        .setBackgroundColor(Qt::white);

    struct Case {
        const char* id;
        int status;
        const char* tapped;
    };
    const Case cases[] = {
        {"clipped row", 200, "clipped row"},
        {"row", 200, "row"},
        {"off the screen", 404, ""},
        {"under the bar", 404, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        tapped_.clear();
        const auto result = request([&](const AutomationClient& a) {
            return a.post("/tap", {{"id", QString::fromUtf8(c.id)}});
        });
        EXPECT_EQ(result.status, c.status) << result.body.constData();
        EXPECT_EQ(tapped_.join(" ").toStdString(), c.tapped);
    }
    // Each list moved just far enough for its row to show whole at its bottom edge.
    for (const auto& list : lists) {
        EXPECT_EQ(list->contentOffset(), QPointF(0, 510)) << list->contentOffset().y();
    }
}

// A tap whose action holds the main thread for long (the first web page a tap opens starts the
// web engine in that turn: many seconds on a busy machine) has happened: it answers once the
// action is over, however long past the request's wait for the main thread (ten seconds).
TEST_F(AutomationTest, ATapIsAnsweredAfterAnActionThatHoldsTheMainThreadForLong) {
    auto page = std::make_shared<ListPage>();
    show(page);
    bool acted = false;
    auto slow = make<Caption>(QRectF(20, 100, 200, 60), QStringLiteral("opens a page"));
    slow->setAccessibilityIdentifier("slow");
    slow->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10500));
        acted = true;
    }));
    page->view()->addSubview(slow);

    const auto result = request([](const AutomationClient& c) { return c.tapId("slow"); });
    EXPECT_TRUE(result.ok()) << result.body.constData();
    EXPECT_TRUE(acted);
}

TEST_F(AutomationTest, SwipeDrivesAPanInRealTimeAndAnswersWhenItEnded) {
    auto page = std::make_shared<ListPage>();
    show(page);
    QStringList states;
    QPointF translation;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        states << QString::number(static_cast<int>(r.state()));
        translation = static_cast<PanGestureRecognizer&>(r).translationInView(nullptr);
    });
    page->view()->addGestureRecognizer(pan);

    const double started = foundation::RunLoop::main().now();
    const auto result = request([](const AutomationClient& c) {
        return c.swipe(QPointF(100, 300), QPointF(300, 250), 0.25);
    });
    ASSERT_TRUE(result.ok()) << result.body.constData();
    EXPECT_GE(foundation::RunLoop::main().now() - started, 0.25);
    ASSERT_GE(states.size(), 3);
    EXPECT_EQ(states.first(), "1");  // began
    EXPECT_TRUE(states.contains("2"));
    EXPECT_EQ(states.last(), "3");  // ended before the answer came
    EXPECT_EQ(translation, QPointF(200, -50));
}

// A swipe whose steps the main thread could not take in time (held as the pan began) still moves
// the finger along its path once the thread is free, as a touch screen's queued samples do: the
// pan sees the way between, not one jump to the end.
TEST_F(AutomationTest, ASwipeDelayedByABusyMainThreadStillMovesAlongItsPath) {
    auto page = std::make_shared<ListPage>();
    show(page);
    std::vector<double> afterHold;  // the pan's horizontal translations once the hold is over
    bool held = false;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
        if (!held) {
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return;
        }
        afterHold.push_back(static_cast<PanGestureRecognizer&>(r).translationInView(nullptr).x());
    });
    page->view()->addGestureRecognizer(pan);

    const auto result = request([](const AutomationClient& c) {
        return c.swipe(QPointF(40, 300), QPointF(340, 300), 0.25);
    });
    ASSERT_TRUE(result.ok()) << result.body.constData();
    ASSERT_FALSE(afterHold.empty());
    EXPECT_TRUE(std::is_sorted(afterHold.begin(), afterHold.end()));
    EXPECT_GE(std::set<double>(afterHold.begin(), afterHold.end()).size(), 5u);
    EXPECT_EQ(afterHold.back(), 300);
}

TEST_F(AutomationTest, IdleWaitsForTimersAnimationsAndTouches) {
    auto view = make<View>(QRectF(0, 0, 100, 100));
    window_->addSubview(view);
    const auto idle = [this](double timeout) {
        return request([=](const AutomationClient& c) { return c.waitIdle(timeout); });
    };
    EXPECT_TRUE(idle(0.5));

    auto ticking = foundation::Timer::scheduled(0.05, true, [] {});
    EXPECT_FALSE(idle(0.3));
    ticking->stop();
    auto later = foundation::Timer::scheduled(5, false, [] {});  // not due soon: still idle
    EXPECT_TRUE(idle(0.3));
    later->stop();

    Animation::animate(30, [&] { view->setAlpha(0.5); });
    EXPECT_FALSE(idle(0.3));
    Animation::removeAll(view.get());

    window_->touchDown(7, QPointF(10, 10), foundation::RunLoop::main().now());
    EXPECT_FALSE(idle(0.3));
    window_->touchUp(7, QPointF(10, 10), foundation::RunLoop::main().now());
    EXPECT_TRUE(idle(0.5));
}

// A row placed by its list's layout asks for its picture then (here from the disk cache). A
// client without a window lays out only when asked, so the idle wait lays the screen out as a
// frame would and waits for the picture that layout asked for: the screenshot after it shows it.
TEST_F(AutomationTest, AScreenshotAfterIdleShowsThePicturesTheLayoutAskedFor) {
    class Row : public View {
      public:
        Row(const QRectF& frame, QString url) : View(frame), url_(std::move(url)) {}
        void layoutSubviews() override {
            if (picture_) return;
            picture_ = make<ImageView>(QRectF(10, 10, 35, 35));
            addSubview(picture_);
            loadInto(picture_, url_, QImage(),
                     [view = picture_.get()](const QImage& image) { view->setImage(image); });
        }

      private:
        QString url_;
        std::shared_ptr<ImageView> picture_;
    };
    QImage avatar(96, 96, QImage::Format_RGB32);
    avatar.fill(Qt::blue);
    const QString url = QStringLiteral("http://pictures.example/avatar.png");
    ImageCache::shared().storeImage(avatar, url);  // on disk at its full size only
    ImageCache::shared().clearMemory();
    window_->setBackgroundColor(Qt::white);
    window_->addSubview(make<Row>(QRectF(0, 100, 375, 60), url));

    EXPECT_TRUE(request([](const AutomationClient& c) { return c.waitIdle(10); }));
    const QImage image =
        QImage::fromData(request([](const AutomationClient& c) { return c.screenshot(); }), "PNG");
    EXPECT_EQ(image.pixelColor(2 * 27, 2 * 127), QColor(Qt::blue));
}

TEST_F(AutomationTest, ScreenshotIsAPngOfTheScreenAtItsScale) {
    auto red = make<View>(QRectF(0, 0, 100, 50));
    red->setBackgroundColor(Qt::red);
    window_->setBackgroundColor(Qt::white);
    window_->addSubview(red);
    const QByteArray png = request([](const AutomationClient& c) { return c.screenshot(); });
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage image = QImage::fromData(png, "PNG");
    EXPECT_EQ(image.size(), QSize(750, 1334));
    EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(300, 50), QColor(Qt::white));
}

TEST_F(AutomationTest, DefaultsHideTheSessionHashAndOtherSecrets) {
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setObject(foundation::Dict{{"hash", "s3cr3t-hash"}, {"id", 7}, {"nickname", "小明"}},
                       "UserInfo");
    defaults.setObject("p-u-s-h", "pushkey");
    defaults.setObject("http://host/v2/user?hash=s3cr3t-hash&page=2", "lastURL");
    const auto result = request([](const AutomationClient& c) { return c.get("/defaults"); });
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result.body.contains("s3cr3t")) << result.body.constData();
    EXPECT_FALSE(result.body.contains("p-u-s-h"));
    const QJsonObject all = result.json();
    const QJsonObject user = all.value("UserInfo").toObject();
    EXPECT_EQ(user.value("hash").toString(), "<redacted>");
    EXPECT_EQ(user.value("id").toInt(), 7);
    EXPECT_EQ(user.value("nickname").toString(), "小明");
    EXPECT_TRUE(all.value("lastURL").toString().endsWith("&page=2"));
}

TEST_F(AutomationTest, ActionsReachTheDelegateTheKeyWindowAndTheKeyboard) {
    const auto page = showPage();
    QStringList typed;
    server_.typeText = [&](const QString& text) { typed << text; };
    const auto post = [this](const std::string& path, const QJsonObject& body) {
        return request([&](const AutomationClient& c) { return c.post(path, body); });
    };

    // Without a delegate, what needs one is refused.
    EXPECT_EQ(post("/open-url", {{"url", "pay123://done?ok=1"}}).status, 503);

    const auto delegate = std::make_shared<RecordingDelegate>();
    Application::shared().setDelegate(delegate);
    EXPECT_TRUE(post("/lifecycle", {{"event", "background"}}).ok());
    EXPECT_TRUE(post("/lifecycle", {{"event", "foreground"}}).ok());
    EXPECT_TRUE(
        post("/open-url", {{"url", "pay123://done?ok=1"}}).json().value("handled").toBool());
    EXPECT_FALSE(post("/open-url", {{"url", "https://share.example/item/5"}})
                     .json()
                     .value("handled")
                     .toBool());
    EXPECT_TRUE(
        post("/push", {{"payload", QJsonObject{{"id", "42"}}}, {"state", "inactive"}}).ok());
    EXPECT_EQ(delegate->calls,
              QStringList({"background", "foreground", "open pay123://done?ok=1",
                           "activity https://share.example/item/5", "push 42 inactive"}));

    EXPECT_TRUE(post("/shake", {}).ok());
    EXPECT_EQ(page->shakes, 1);
    EXPECT_TRUE(post("/type", {{"text", "你好"}}).ok());
    EXPECT_EQ(typed, QStringList({"你好"}));

    // Mistakes in the request.
    EXPECT_EQ(post("/lifecycle", {{"event", "sleep"}}).status, 400);
    EXPECT_EQ(post("/push", {{"payload", QJsonObject{}}, {"state", "asleep"}}).status, 400);
    EXPECT_EQ(post("/open-url", {{"url", ""}}).status, 400);
    EXPECT_EQ(post("/swipe", {{"from", QJsonArray{1}}}).status, 400);
    EXPECT_EQ(post("/nowhere", {}).status, 404);
    const int malformed = request([this](const AutomationClient&) {
        httplib::Client raw("127.0.0.1", port_);
        const auto answer = raw.Post("/tap", "{\"x\": 1,", "application/json");
        return answer ? answer->status : 0;
    });
    EXPECT_EQ(malformed, 400);
}

// Every action is input, as a touch is, which the web engine's start waits out
// (`ui::secondsSinceInput`); looking at the client (its tree, defaults, idleness) is not.
TEST_F(AutomationTest, ActionsCountAsInputAndLookingDoesNot) {
    const auto page = showPage();
    foundation::RunLoop& loop = foundation::RunLoop::main();
    const auto lastInput = [&] { return loop.now() - ui::secondsSinceInput().value_or(1e9); };
    const auto post = [this](const std::string& path, const QJsonObject& body) {
        return request([&](const AutomationClient& c) { return c.post(path, body); });
    };
    for (const auto& [path, body] : {std::pair{"/shake", QJsonObject{}},
                                     std::pair{"/tap", QJsonObject{{"x", 200}, {"y", 500}}},
                                     std::pair{"/swipe", QJsonObject{{"from", QJsonArray{200, 500}},
                                                                     {"to", QJsonArray{200, 400}},
                                                                     {"seconds", 0.1}}}}) {
        const double before = loop.now();
        ASSERT_TRUE(post(path, body).ok()) << path;
        EXPECT_GE(lastInput(), before - 1e-3) << path;
    }

    const double acted = lastInput();
    (void)waitFor([] { return false; }, 0.2);
    EXPECT_TRUE(request([](const AutomationClient& c) { return c.get("/tree"); }).ok());
    EXPECT_TRUE(request([](const AutomationClient& c) { return c.get("/defaults"); }).ok());
    EXPECT_TRUE(request([](const AutomationClient& c) { return c.waitIdle(0.5); }));
    EXPECT_NEAR(lastInput(), acted, 1e-3);
}

TEST_F(AutomationTest, ListensOnLoopbackOnlyAndAnswersWaitingRequestsWhenStopped) {
    // An unknown path is answered without the main thread, so this thread need not pump.
    EXPECT_EQ(client_->get("/nowhere").status, 404);
    // Not reached at another loopback address (not 127.0.0.2: a content server running beside
    // may serve its other site there, on any port).
    EXPECT_EQ(AutomationClient(port_, "127.0.0.3").get("/nowhere").status, 0);

    // The main thread is not processing events: the request waits until the server stops.
    AutomationClient::Result waiting;
    std::thread worker([&] { waiting = client_->get("/tree"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QElapsedTimer stopping;
    stopping.start();
    server_.stop();
    worker.join();
    EXPECT_LT(stopping.elapsed(), 20000);  // a waiting request would otherwise wait for ever
    EXPECT_EQ(waiting.status, 503);
}

}  // namespace
