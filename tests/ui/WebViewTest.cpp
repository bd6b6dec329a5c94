// The web view on the real engine, offscreen: loads, scripts, the bridge scheme, taps, the user
// agent and the scroll view that carries the document, against pages served on loopback.

#include "tests/support/Alone.h"
#include "tests/support/UITest.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebContext.h"
#include "platform/web/WebView.h"

#include <httplib.h>

#include <QColor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr char kPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>第一页</title>
<style>body { margin: 0; } #go { display: block; width: 200px; height: 100px; background: #ff9600; }</style>
<script>window.answer = 41;</script></head>
<body><a id="go" href="ios:openLoginView">登录</a><p>正文</p></body></html>)";

// A document of ten 300-point bands of colour, with a link filling the top 100 points of the
// last band; it counts the clicks it gets and keeps where they were ("x,y" in the document).
constexpr int kBandHeight = 300;
constexpr int kBandCount = 10;
constexpr double kLongHeight = kBandHeight * kBandCount;
constexpr QRgb kBands[kBandCount] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0xff00ff,
                                     0x00ffff, 0x800000, 0x008000, 0x808000, 0x800080};
constexpr QRgb kLink = 0x000080;
constexpr double kLinkTop = kLongHeight - kBandHeight;
constexpr double kLinkHeight = 100;

std::string longPage() {
    std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body { margin: 0; } "
        "div { height: 300px; } a { display: block; height: 100px; background: #000080; }</style>"
        "<script>window.clicks = 0; window.clicked = []; addEventListener('click', function (e) {"
        " clicks++; clicked.push(Math.round(e.pageX) + ',' + Math.round(e.pageY)); });"
        "</script></head><body>";
    for (int i = 0; i < kBandCount; ++i) {
        html += "<div style=\"background: " + QColor(kBands[i]).name().toStdString() + "\">";
        if (i == kBandCount - 1) html += "<a id=\"far\" href=\"/next\"></a>";
        html += "</div>";
    }
    return html + "</body></html>";
}

// The colour of the long document at a document row.
QColor longPageAt(double y) {
    if (y >= kLinkTop && y < kLinkTop + kLinkHeight) return QColor(kLink);
    return QColor(
        kBands[std::clamp(static_cast<int>(std::floor(y / kBandHeight)), 0, kBandCount - 1)]);
}

// A document as tall as the long one with a link at its top to "#far", a band of its own
// colour 2000 points down.
constexpr double kAnchorTop = 2000;
constexpr QRgb kAnchorFiller = 0x00ff00;
constexpr QRgb kAnchorBand = 0xff00ff;
constexpr QRgb kAnchorBelow = 0x0000ff;

std::string anchorPage() {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body { margin: 0; } "
           "div { height: 300px; } a { display: block; height: 100px; background: #000080; }"
           "</style></head><body><a href=\"#far\"></a>"
           "<div style=\"height: 1900px; background: #00ff00\"></div>"
           "<div id=\"far\" style=\"background: #ff00ff\"></div>"
           "<div style=\"height: 700px; background: #0000ff\"></div></body></html>";
}

QColor anchorPageAt(double y) {
    if (y < kLinkHeight) return QColor(kLink);
    if (y < kAnchorTop) return QColor(kAnchorFiller);
    if (y < kAnchorTop + kBandHeight) return QColor(kAnchorBand);
    return QColor(kAnchorBelow);
}

// A short document that goes to the address given (a bridge one or one the delegate refuses)
// while it is parsed, or as soon as it has drawn its first frame; it keeps where its clicks were.
std::string refusingPage(const std::string& address, bool onFirstFrame) {
    const std::string go = "location.href = '" + address + "';";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body { margin: 0; }</style>"
           "<script>window.clicked = []; addEventListener('click', function (e) {"
           " clicked.push(Math.round(e.pageX) + ',' + Math.round(e.pageY)); });" +
           (onFirstFrame ? "requestAnimationFrame(function () { " + go + " });" : go) +
           "</script></head><body><div style=\"height: 300px\">正文</div></body></html>";
}

// Serves the test pages on 127.0.0.1 and keeps the user agent of each request.
class PageServer {
  public:
    PageServer() {
        server_.Get("/page", [this](const httplib::Request& req, httplib::Response& res) {
            {
                const std::lock_guard lock(mutex_);
                userAgents_.push_back(req.get_header_value("User-Agent"));
            }
            res.set_content(kPage, "text/html; charset=utf-8");
        });
        server_.Get("/other", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>别的</body></html>", "text/html; charset=utf-8");
        });
        server_.Get("/long", [this](const httplib::Request&, httplib::Response& res) {
            {
                std::unique_lock lock(mutex_);
                opened_.wait(lock, [this] { return !holding_; });
            }
            res.set_content(longPage(), "text/html; charset=utf-8");
        });
        server_.Get("/anchor", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(anchorPage(), "text/html; charset=utf-8");
        });
        server_.Get("/refusing", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(refusingPage(req.get_param_value("to"), req.has_param("onFirstFrame")),
                            "text/html; charset=utf-8");
        });
        server_.Get("/next", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>下一页</body></html>", "text/html; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~PageServer() {
        holdLongPage(false);
        server_.stop();
        thread_.join();
    }
    [[nodiscard]] QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
    }
    [[nodiscard]] std::vector<std::string> userAgents() const {
        const std::lock_guard lock(mutex_);
        return userAgents_;
    }
    /// Holds the answers for "/long" until called with false: a slow network.
    void holdLongPage(bool hold) {
        {
            const std::lock_guard lock(mutex_);
            holding_ = hold;
        }
        opened_.notify_all();
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool holding_ = false;
    std::vector<std::string> userAgents_;
};

// Records what the web view reports, and refuses paths it is told to.
class RecordingDelegate : public ui::WebViewDelegate {
  public:
    bool shouldStartLoad(ui::WebView&, const ui::WebNavigation& navigation) override {
        navigations.push_back(navigation);
        if (onNavigation) onNavigation(navigation);
        return !navigation.url.path().endsWith(QStringLiteral("/other"));
    }
    std::function<void(const ui::WebNavigation&)> onNavigation;
    void didStartLoad(ui::WebView&) override { ++starts; }
    void didFinishLoad(ui::WebView&) override { ++finishes; }
    void didFailLoad(ui::WebView&, const QString&) override { ++failures; }

    [[nodiscard]] std::vector<ui::WebNavigation> bridgeNavigations() const {
        std::vector<ui::WebNavigation> bridge;
        for (const auto& navigation : navigations) {
            if (navigation.url.scheme() == QStringLiteral("ios")) bridge.push_back(navigation);
        }
        return bridge;
    }

    std::vector<ui::WebNavigation> navigations;
    int starts = 0;
    int finishes = 0;
    int failures = 0;
};

class WebViewTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        webView_ = ui::make<ui::WebView>(QRectF(0, 64, 375, 603));
        webView_->setDelegate(delegate_);
        window_->addSubview(webView_);
    }

    void TearDown() override {
        webView_->removeFromSuperview();
        webView_.reset();
        ui::WebContext::current()->releaseIdleProfiles();
        (void)waitFor([] { return false; }, 0.2);  // the engine's last writes to the data folder
        UITest::TearDown();
    }

    // Counts the scroll view's did-scroll calls.
    struct Scrolls : ui::ScrollViewDelegate {
        void scrollViewDidScroll(ui::ScrollView&) override { ++count; }
        int count = 0;
    };

    // Loads one of the server's kLongHeight-tall pages over the plain background, with `scrolls`
    // listening to the scroll view, and waits until the scroll view has the document's size.
    void loadTallPage(const QString& path, const std::shared_ptr<Scrolls>& scrolls) {
        webView_->scrollView()->setDelegate(scrolls);
        webView_->setBackgroundColor(kBackground);
        loadAndWait(server_.url(path));
        ASSERT_TRUE(waitFor(
            [&] { return webView_->scrollView()->contentSize() == QSizeF(375, kLongHeight); }));
    }

    void loadAndWait(const QUrl& url) {
        const int before = delegate_->finishes + delegate_->failures;
        webView_->load(url);
        ASSERT_TRUE(waitFor([&] { return delegate_->finishes + delegate_->failures > before; }));
    }

    void loadHTMLAndWait(const QString& html) {
        const int before = delegate_->finishes + delegate_->failures;
        webView_->loadHTML(html, server_.url(QStringLiteral("/")));
        ASSERT_TRUE(waitFor([&] { return delegate_->finishes + delegate_->failures > before; }));
    }

    // Waits until the window shows, at x = 100 on each row where the document may cross from
    // one colour to the next (3 points either side of every 100 and of `edges`), the colour that
    // `expected` gives for the document row under it at the scroll view's offset. While the engine
    // catches up the rows may show the web view's own background, the engine's blank page or, on a
    // busy machine, a stale picture for a moment; once the engine has settled every row must be
    // right, and the rows still wrong then fail.
    void expectDocumentShown(const std::function<QColor(double)>& expected,
                             std::vector<double> edges = {}, double scale = 1.0) {
        const double offset = webView_->scrollView()->contentOffset().y();
        for (double edge = 0; edge <= kLongHeight; edge += 100) edges.push_back(edge);
        std::vector<double> rows;  // document rows
        for (const double edge : edges) {
            for (const double row : {edge - 3, edge + 3}) {
                if (row >= std::max(0.0, offset) && row < offset + 603) rows.push_back(row);
            }
        }
        ASSERT_FALSE(rows.empty());
        QStringList wrong;
        const bool shown = waitFor([&] {
            const QImage image = window_->renderImage(scale);
            wrong.clear();
            bool all = true;
            for (const double row : rows) {
                const QColor seen =
                    image.pixelColor(qRound(100 * scale), qRound((64 + row - offset) * scale));
                if (seen == expected(row)) continue;
                all = false;
                if (seen != kBackground && seen != QColor(Qt::white)) {
                    wrong << QStringLiteral("row %1: %2 instead of %3")
                                 .arg(row)
                                 .arg(seen.name(), expected(row).name());
                }
            }
            return all;
        });
        EXPECT_TRUE(shown) << "offset " << offset;
        EXPECT_TRUE(wrong.isEmpty())
            << "offset " << offset << ": " << wrong.join(", ").toStdString();
    }

    // Where the document's clicks were, oldest first ("x,y x,y").
    QString clicked() { return webView_->evaluateJavaScript(QStringLiteral("clicked.join(' ')")); }

    static inline const QColor kBackground{0x20, 0x20, 0x20};

    PageServer server_;
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
    std::shared_ptr<ui::WebView> webView_;
};

TEST_F(WebViewTest, LoadsAPageDrawsItAndAnswersScripts) {
    std::vector<double> progress;
    webView_->onProgress = [&](double value) { progress.push_back(value); };
    loadAndWait(server_.url(QStringLiteral("/page")));

    EXPECT_EQ(delegate_->starts, 1);
    EXPECT_EQ(delegate_->finishes, 1);
    EXPECT_EQ(delegate_->failures, 0);
    EXPECT_EQ(webView_->title(), QStringLiteral("第一页"));
    EXPECT_EQ(webView_->url(), server_.url(QStringLiteral("/page")));
    EXPECT_FALSE(webView_->isLoading());
    EXPECT_DOUBLE_EQ(webView_->estimatedProgress(), 1.0);
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    ASSERT_TRUE(waitFor([&] { return webView_->contentSize().height() > 100; }));
    EXPECT_EQ(webView_->contentSize().width(), 375);

    const struct {
        const char* script;
        const char* result;
    } cases[] = {
        {"window.answer + 1", "42"},
        {"1.5 * 2", "3"},
        {"0.25", "0.25"},
        {"'中文' + document.title", "中文第一页"},
        {"({a: 1, b: [true, 'x']})", R"({"a":1,"b":[true,"x"]})"},
        {"document.body.scrollHeight > 100", "true"},
        {"null", ""},
        {"undefined", ""},
        {"throw new Error('boom')", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(webView_->evaluateJavaScript(QString::fromUtf8(c.script)),
                  QString::fromUtf8(c.result))
            << c.script;
    }

    // The orange link box at the top left is in the picture the view draws.
    ASSERT_TRUE(waitFor(
        [&] { return webView_->snapshot().pixelColor(20, 20) == QColor(0xff, 0x96, 0x00); }));
    const QImage drawn = window_->renderImage(1.0);
    EXPECT_EQ(drawn.pixelColor(20, 64 + 20), QColor(0xff, 0x96, 0x00));
}

TEST_F(WebViewTest, BridgeNavigationsAreRefusedAndReportedWhateverStartsThem) {
    loadAndWait(server_.url(QStringLiteral("/page")));
    const QUrl page = webView_->url();

    // A script, a tap on a link, and a frame.
    (void)webView_->evaluateJavaScript(
        QStringLiteral("location.href = 'ios:openPayView:weixin:A1'"));
    ASSERT_TRUE(waitFor([&] { return delegate_->bridgeNavigations().size() == 1; }));
    testing_support::EventGenerator::tap(QPointF(50, 64 + 50));
    ASSERT_TRUE(waitFor([&] { return delegate_->bridgeNavigations().size() == 2; }));
    (void)webView_->evaluateJavaScript(
        QStringLiteral("var f = document.createElement('iframe'); f.src = 'ios:frame'; "
                       "document.body.appendChild(f);"));
    ASSERT_TRUE(waitFor([&] { return delegate_->bridgeNavigations().size() == 3; }));
    // A navigation the delegate refuses.
    (void)webView_->evaluateJavaScript(QStringLiteral("location.href = '/other'"));
    ASSERT_TRUE(waitFor(
        [&] { return delegate_->navigations.back().url.path() == QStringLiteral("/other"); }));
    (void)waitFor([] { return false; }, 0.3);  // room for stray load events

    const auto bridge = delegate_->bridgeNavigations();
    EXPECT_EQ(bridge[0].url.toString(), QStringLiteral("ios:openPayView:weixin:A1"));
    EXPECT_TRUE(bridge[0].isMainFrame);
    EXPECT_EQ(bridge[0].pageURL, page);
    EXPECT_EQ(bridge[1].url.toString(), QStringLiteral("ios:openLoginView"));
    EXPECT_EQ(bridge[1].type, ui::WebNavigationType::LinkClicked);
    EXPECT_EQ(bridge[2].url.toString(), QStringLiteral("ios:frame"));
    EXPECT_FALSE(bridge[2].isMainFrame);

    EXPECT_EQ(webView_->url(), page);
    EXPECT_EQ(delegate_->starts, 1);
    EXPECT_EQ(delegate_->finishes, 1);
    EXPECT_EQ(delegate_->failures, 0);
    EXPECT_EQ(webView_->evaluateJavaScript(QStringLiteral("window.answer")), QStringLiteral("41"));
}

// A tap right after a load has finished, before the document's first frame, reaches the new
// document where it was made.
TEST_F(WebViewTest, ATapRightAfterALoadReachesTheNewDocument) {
    for (int round = 0; round < 6; ++round) {
        loadAndWait(server_.url(QStringLiteral("/long")));
        testing_support::EventGenerator::tap(QPointF(100, 64 + 50));
        EXPECT_TRUE(waitFor([&] { return clicked() == QStringLiteral("100,50"); }, 3))
            << "round " << round << ": " << clicked().toStdString();
    }
}

// A document that goes to a refused address while it loads or right after its first frame has its
// load reported as ended, stays laid out at the page's zoom, and a tap then lands where it was
// made.
TEST_F(WebViewTest, APageWhoseFirstNavigationIsRefusedKeepsItsWidth) {
    const auto layout = [&] {
        return webView_->evaluateJavaScript(QStringLiteral("innerWidth + ' ' + devicePixelRatio"));
    };
    const QString expected = QStringLiteral("375 %1").arg(ui::Screen::main().scale());
    const struct {
        const char* to;
        bool onFirstFrame;
    } cases[] = {{"ios:first", false}, {"/other", false}, {"ios:first", true}, {"/other", true}};
    // A few rounds: the refusal meets the engine at a slightly different moment each time.
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : cases) {
            const QString address = QString::fromUtf8(c.to);
            QUrl url = server_.url(QStringLiteral("/refusing"));
            url.setQuery(QStringLiteral("to=") + QUrl::toPercentEncoding(address) +
                         (c.onFirstFrame ? QStringLiteral("&onFirstFrame") : QString()));
            const std::string name =
                c.to + std::string(c.onFirstFrame ? " on the first frame" : "");
            loadAndWait(url);
            ASSERT_TRUE(waitFor([&] {
                return delegate_->navigations.back().url.toString().endsWith(address);
            })) << name;
            EXPECT_TRUE(waitFor([&] { return layout() == expected; }, 2))
                << name << ": " << layout().toStdString();
            testing_support::EventGenerator::tap(QPointF(100, 64 + 50));
            EXPECT_TRUE(waitFor([&] { return clicked() == QStringLiteral("100,50"); }, 3))
                << name << ": " << clicked().toStdString();
            EXPECT_EQ(layout(), expected) << name;
            EXPECT_EQ(webView_->url().path(), QStringLiteral("/refusing")) << name;
        }
    }

    // A refusal while the view changes its height, as when a page shows a bar.
    const QRectF frame = webView_->frame();
    delegate_->onNavigation = [&](const ui::WebNavigation& navigation) {
        if (navigation.url.scheme() == QStringLiteral("ios"))
            webView_->setFrame(frame.adjusted(0, 0, 0, -44));
    };
    for (int round = 0; round < 3; ++round) {
        loadAndWait(server_.url(QStringLiteral("/page")));
        const std::size_t before = delegate_->bridgeNavigations().size();
        (void)webView_->evaluateJavaScript(QStringLiteral("location.href = 'ios:first'"));
        ASSERT_TRUE(waitFor([&] { return delegate_->bridgeNavigations().size() > before; }));
        EXPECT_TRUE(waitFor([&] { return layout() == expected; }, 2))
            << "round " << round << ": " << layout().toStdString();
        webView_->setFrame(frame);
    }
}

TEST_F(WebViewTest, UserAgentGainsItsSuffixOnceOnTheWire) {
    const QString engine = webView_->userAgent();
    ASSERT_FALSE(engine.isEmpty());
    const QString wanted = engine + QStringLiteral(" vemrazov/ios");
    webView_->setUserAgent(wanted);
    // A second page of the same data folder asks again with what it reads from the engine.
    auto second = ui::make<ui::WebView>(QRectF(0, 0, 100, 100));
    second->setUserAgent(second->userAgent() + QStringLiteral(" vemrazov/ios"));
    EXPECT_EQ(second->userAgent(), wanted);

    loadAndWait(server_.url(QStringLiteral("/page")));
    ASSERT_EQ(server_.userAgents().size(), 1u);
    EXPECT_EQ(QString::fromStdString(server_.userAgents().front()), wanted);
    EXPECT_EQ(webView_->evaluateJavaScript(QStringLiteral("navigator.userAgent")), wanted);
}

TEST_F(WebViewTest, SizeThatFitsIsTheDocumentsOwnSizeRightAfterTheLoad) {
    const struct {
        const char* body;
        double height;
    } cases[] = {
        {"<!DOCTYPE html><body style='margin: 0'><div style='height: 3000px'></div></body>", 3000},
        {"<!DOCTYPE html><body style='margin: 0'><div style='height: 200px'></div></body>", 200},
        {"<!DOCTYPE html><body><div style='height: 100px'></div></body>", 116},
        // Quirks mode stretches the body to the viewport.
        {"<body><div style='height: 100px'></div></body>", 116},
        {"<body style='margin: 0'><div style='height: 3000px'></div></body>", 3000},
    };
    for (const auto& c : cases) {
        loadHTMLAndWait(QString::fromUtf8(c.body));
        // The way a page measures: height 1, the fitting size, the frame back.
        const QRectF frame = webView_->frame();
        webView_->setFrame(QRectF(frame.topLeft(), QSizeF(frame.width(), 1)));
        const QSizeF fitting = webView_->sizeThatFits(QSizeF());
        webView_->setFrame(frame);
        EXPECT_EQ(fitting, QSizeF(375, c.height)) << c.body;
    }
    // The engine's own size covers the viewport at least.
    EXPECT_TRUE(waitFor([&] { return webView_->contentSize() == QSizeF(375, 3000); }));
    loadHTMLAndWait(QString::fromUtf8(cases[1].body));
    EXPECT_TRUE(waitFor([&] { return webView_->contentSize() == QSizeF(375, 603); }));
}

TEST_F(WebViewTest, DragsAndTheWheelScrollTheDocumentAndItsPicture) {
    const auto scrolls = std::make_shared<Scrolls>();
    const auto& scrollView = webView_->scrollView();
    ASSERT_NO_FATAL_FAILURE(loadTallPage(QStringLiteral("/long"), scrolls));
    EXPECT_EQ(scrollView->frame(), QRectF(0, 0, 375, 603));
    expectDocumentShown(longPageAt);

    testing_support::EventGenerator::swipe(QPointF(187, 600), QPointF(187, 200), 0.3);
    advance(5);  // decelerates to rest
    const double offset = scrollView->contentOffset().y();
    EXPECT_GT(offset, 400);
    EXPECT_LT(offset, kLongHeight - 603);
    EXPECT_GT(scrolls->count, 2);
    expectDocumentShown(longPageAt);
    EXPECT_EQ(webView_->evaluateJavaScript(QStringLiteral("window.scrollY")),
              QString::number(std::round(offset)));

    // The wheel goes to the nearest scroll view above the view under the pointer.
    ui::View* hit = window_->hitTest(QPointF(187, 300));
    while (hit != nullptr && dynamic_cast<ui::ScrollView*>(hit) == nullptr) hit = hit->superview();
    EXPECT_EQ(hit, scrollView.get());
    EXPECT_TRUE(scrollView->scrollByWheel(QPointF(0, 10000)));
    EXPECT_EQ(scrollView->contentOffset().y(), kLongHeight - 603);
    expectDocumentShown(longPageAt);

    // A size set in code stays until the document's size changes.
    scrollView->setContentSize(QSizeF(375, 5000));
    (void)waitFor([] { return false; }, 0.2);
    EXPECT_EQ(scrollView->contentSize(), QSizeF(375, 5000));
    (void)webView_->evaluateJavaScript(QStringLiteral(
        "document.body.appendChild(document.createElement('div')).style.height = '500px'"));
    EXPECT_TRUE(
        waitFor([&] { return scrollView->contentSize() == QSizeF(375, kLongHeight + 500); }));
}

// The engine draws the document at the screen's scale (two pixels a point here), as the rest of
// the view tree: the picture's pixel size is the view's size times the scale, frames at that
// scale show it where it belongs, and a line half a point thin is one sharp pixel row, not a
// point-high smear of an enlarged picture.
TEST_F(WebViewTest, ThePictureIsMadeAtTheScreensScale) {
    ASSERT_EQ(ui::Screen::main().scale(), 2.0);
    const auto scrolls = std::make_shared<Scrolls>();
    ASSERT_NO_FATAL_FAILURE(loadTallPage(QStringLiteral("/long"), scrolls));
    for (const double offset : {0.0, 777.0, kLongHeight - 603}) {
        webView_->scrollView()->setContentOffset(QPointF(0, offset));
        expectDocumentShown(longPageAt, {}, 2.0);
        (void)waitFor([] { return false; }, 0.3);  // our own copy of the engine's picture comes
        expectDocumentShown(longPageAt, {}, 2.0);
    }
    EXPECT_EQ(webView_->snapshot().size(), QSize(375 * 2, 603 * 2));

    loadHTMLAndWait(QStringLiteral(
        "<html><body style=\"margin: 0; background: #fff\"><div style=\"height: 100px\"></div>"
        "<div style=\"height: 0.5px; background: #000\"></div></body></html>"));
    const int line = (64 + 100) * 2;  // the web view stands 64 points down
    EXPECT_TRUE(waitFor([&] {
        const QImage image = window_->renderImage(2);
        return image.pixelColor(100, line) == QColor(Qt::black) &&
               image.pixelColor(100, line - 1) == QColor(Qt::white) &&
               image.pixelColor(100, line + 1) == QColor(Qt::white);
    }));
}

// The engine paints frame after frame into one picture of its own, which the web view draws from
// as it is: no frame copies those pixels into new memory (each page of which would then be
// faulted in on the main thread). Drawn at its own scale, the picture keeps its pixels from frame
// to frame. Drawn at another scale, it is converted on a worker, which reads it meanwhile: a frame
// the engine paints then goes to new pixels, as it must, but no other frame does, however late
// the workers run.
TEST_F(WebViewTest, TheEnginesFramesArePaintedIntoOnePictureThatFramesDrawFrom) {
    const auto scrolls = std::make_shared<Scrolls>();
    ASSERT_NO_FATAL_FAILURE(loadTallPage(QStringLiteral("/long"), scrolls));
    const std::vector<double> offsets = {300.0, 900.0, 1500.0, 2100.0, 600.0, 1200.0};
    expectDocumentShown(longPageAt, {}, 2.0);
    const uchar* pixels = webView_->snapshot().constBits();
    for (const double offset : offsets) {
        webView_->scrollView()->setContentOffset(QPointF(0, offset));
        expectDocumentShown(longPageAt, {}, 2.0);
        EXPECT_EQ(webView_->snapshot().constBits(), pixels) << "offset " << offset;
    }

    webView_->scrollView()->setContentOffset(QPointF(0, 0));
    expectDocumentShown(longPageAt, {}, 1.0);
    const qint64 besideBefore = webView_->framesBesideConversion();
    int moved = 0;
    pixels = webView_->snapshot().constBits();
    for (const double offset : offsets) {
        webView_->scrollView()->setContentOffset(QPointF(0, offset));
        expectDocumentShown(longPageAt, {}, 1.0);
        const uchar* now = webView_->snapshot().constBits();
        if (now != pixels) ++moved;
        pixels = now;
    }
    EXPECT_LE(moved, webView_->framesBesideConversion() - besideBefore);
}

// On a display whose window system draws two of its pixels for each of the application's (a
// desktop's scale), the engine still lays the document out in points and draws it at the screen's
// scale in pixels: the picture is the view's size times the scale, the document as wide as the
// view, shown where it belongs, and a tap reaches the document point under the finger.
TEST_F(WebViewTest, OnAScaledDisplayThePageIsLaidOutInPointsAndDrawnAtTheScreensScale) {
    if (!testing_support::runAlone({{QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}}))
        return;
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    const auto scrolls = std::make_shared<Scrolls>();
    ASSERT_NO_FATAL_FAILURE(loadTallPage(QStringLiteral("/long"), scrolls));
    webView_->scrollView()->setContentOffset(QPointF(0, 777));
    expectDocumentShown(longPageAt, {}, 2.0);
    EXPECT_EQ(webView_->snapshot().size(), QSize(375 * 2, 603 * 2));

    testing_support::EventGenerator::tap(QPointF(100, 64 + 200));
    EXPECT_TRUE(waitFor([&] { return clicked() == QStringLiteral("100,977"); }))
        << clicked().toStdString();
}

// A screen kept from frame to frame redraws the page once the engine has painted a change: a
// new picture marks the web view's place damaged.
TEST_F(WebViewTest, AKeptScreenShowsThePagesNewPicture) {
    const auto scrolls = std::make_shared<Scrolls>();
    ASSERT_NO_FATAL_FAILURE(loadTallPage(QStringLiteral("/long"), scrolls));
    expectDocumentShown(longPageAt);
    const double scale = 2;
    const QSize pixels(750, 1334);
    ui::ScreenBuffer screen;
    (void)screen.renderFrame(pixels, scale);
    (void)waitFor([] { return false; }, 0.3);
    (void)screen.renderFrame(pixels, scale);
    const QPoint spot(200, qRound((64 + 100) * scale));  // in the first band
    ASSERT_EQ(screen.image().pixelColor(spot), QColor(kBands[0]));

    (void)webView_->evaluateJavaScript(
        QStringLiteral("document.querySelector('div').style.background = '#123456'"));
    const bool shown = waitFor([&] {
        (void)screen.renderFrame(pixels, scale);
        return screen.image().pixelColor(spot) == QColor(0x12, 0x34, 0x56);
    });
    EXPECT_TRUE(shown) << screen.image().pixelColor(spot).name().toStdString();
    EXPECT_EQ(ui::Compositor::renderScreen(scale).pixelColor(spot), QColor(0x12, 0x34, 0x56));
}

TEST_F(WebViewTest, AHeaderInTheTopInsetShowsAboveTheBodyAndScrollsAway) {
    webView_->setBackgroundColor(kBackground);
    loadAndWait(server_.url(QStringLiteral("/long")));
    const auto& scrollView = webView_->scrollView();
    const QColor headerColour(0x12, 0x34, 0x56);
    auto header = ui::make<ui::View>(QRectF(0, -80, 375, 80));
    header->setBackgroundColor(headerColour);
    scrollView->addSubview(header);
    scrollView->setContentInset({80, 0, 0, 0});
    scrollView->setContentOffset(QPointF(0, -80));

    const auto withHeader = [&](double y) { return y < 0 ? headerColour : longPageAt(y); };
    expectDocumentShown(withHeader, {0});
    EXPECT_EQ(window_->renderImage(1.0).pixelColor(100, 64 + 40), headerColour);

    // The page's height reaches the scroll view after its first picture: a swipe before it
    // finds nothing to scroll.
    ASSERT_TRUE(waitFor(
        [&] { return scrollView->contentSize().height() > scrollView->frame().height() + 300; }));
    testing_support::EventGenerator::swipe(QPointF(187, 500), QPointF(187, 200), 0.3, 10, false);
    EXPECT_GT(scrollView->contentOffset().y(), 150);
    expectDocumentShown(withHeader, {0});
    EXPECT_NE(window_->renderImage(1.0).pixelColor(100, 64 + 10), headerColour);
}

TEST_F(WebViewTest, ViewsBelowTheBodyTakeTheirOwnTapsAndLinksFarDownStillWork) {
    webView_->setBackgroundColor(kBackground);
    loadAndWait(server_.url(QStringLiteral("/long")));
    const auto& scrollView = webView_->scrollView();
    ASSERT_TRUE(waitFor([&] { return scrollView->contentSize() == QSizeF(375, kLongHeight); }));

    // A list under the body, overlapping its last 17 points, as a page lays it out.
    const double listTop = kLongHeight - 17;
    const QColor listColour(0x65, 0x43, 0x21);
    auto list = ui::make<ui::View>(QRectF(0, listTop, 375, 317));
    list->setBackgroundColor(listColour);
    int listTaps = 0;
    list->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([&](ui::GestureRecognizer&) { ++listTaps; }));
    scrollView->setContentSize(QSizeF(375, listTop + 317));
    scrollView->addSubview(list);

    for (int i = 0; i < 10 && scrollView->contentOffset() != scrollView->maximumContentOffset();
         ++i) {
        testing_support::EventGenerator::swipe(QPointF(187, 600), QPointF(187, 100), 0.2);
        advance(5);
    }
    ASSERT_EQ(scrollView->contentOffset(), QPointF(0, listTop + 317 - 603));
    const auto withList = [&](double y) { return y >= listTop ? listColour : longPageAt(y); };
    expectDocumentShown(withList, {listTop});

    testing_support::EventGenerator::tap(QPointF(100, 64 + 603 - 50));
    EXPECT_EQ(listTaps, 1);
    (void)waitFor([] { return false; }, 0.2);
    EXPECT_EQ(webView_->evaluateJavaScript(QStringLiteral("window.clicks")), QStringLiteral("0"));

    // The link sits 53 points below the view's top while the engine stands 300 points higher.
    const double linkRow = kLinkTop + kLinkHeight / 2 - scrollView->contentOffset().y();
    testing_support::EventGenerator::tap(QPointF(100, 64 + linkRow));
    ASSERT_TRUE(waitFor([&] { return webView_->url().path() == QStringLiteral("/next"); }));
    EXPECT_EQ(delegate_->navigations.back().type, ui::WebNavigationType::LinkClicked);
}

// A page that loads while it slides in is drawn, and its size reported by the engine, only once
// it has come to rest: a list its owner laid under the body at the load's end keeps its room,
// also when the engine's size has a fraction of a point that the size measured at the end has not.
TEST_F(WebViewTest, AListLaidUnderTheBodyAtTheLoadsEndStaysWhenTheSizeIsReportedLater) {
    loadAndWait(server_.url(QStringLiteral("/long")));  // the engine has started
    const auto page = ui::make<ui::View>(QRectF(375, 0, 375, 667));
    window_->addSubview(page);
    ui::Animation::animate(0.3, [page] { page->setFrame(QRectF(0, 0, 375, 667)); });
    const auto sliding = ui::make<ui::WebView>(QRectF(0, 64, 375, 603));
    const auto recorder = std::make_shared<RecordingDelegate>();
    sliding->setDelegate(recorder);
    page->addSubview(sliding);
    sliding->loadHTML(QStringLiteral("<html><body style=\"margin: 0\">"
                                     "<div style=\"height: 2000.5px\"></div></body></html>"),
                      server_.url(QStringLiteral("/")));
    ASSERT_TRUE(waitFor([&] { return recorder->finishes > 0; }, 60));
    const auto& scrollView = sliding->scrollView();
    const QSizeF atTheEnd = scrollView->contentSize();
    EXPECT_NEAR(atTheEnd.height(), 2000.5, 1);
    const QSizeF withList(375, atTheEnd.height() + 300);
    scrollView->setContentSize(withList);  // a list under the body
    advance(0.4);                          // at rest: the page draws
    ASSERT_TRUE(waitFor([&] { return !sliding->snapshot().isNull(); }));
    (void)waitFor([] { return false; }, 0.5);
    EXPECT_EQ(scrollView->contentSize(), withList);
    page->removeFromSuperview();
}

TEST_F(WebViewTest, TheScrollViewFollowsThePagesOwnScrollsAndDragsGoOnFromThere) {
    const auto scrolls = std::make_shared<Scrolls>();
    const auto& scrollView = webView_->scrollView();
    ASSERT_NO_FATAL_FAILURE(loadTallPage(QStringLiteral("/anchor"), scrolls));
    const auto engineScrollY = [&] {
        return webView_->evaluateJavaScript(QStringLiteral("scrollY"));
    };

    // A link to an anchor of the same document.
    const int scrollsBefore = scrolls->count;
    testing_support::EventGenerator::tap(QPointF(100, 64 + kLinkHeight / 2));
    ASSERT_TRUE(waitFor([&] { return scrollView->contentOffset() == QPointF(0, kAnchorTop); }))
        << "offset " << scrollView->contentOffset().y() << ", engine at "
        << engineScrollY().toStdString() << ", page " << webView_->url().toString().toStdString();
    EXPECT_GT(scrolls->count, scrollsBefore);
    expectDocumentShown(anchorPageAt);
    (void)waitFor([] { return false; }, 0.3);  // nothing goes back to the engine
    EXPECT_EQ(scrollView->contentOffset(), QPointF(0, kAnchorTop));
    EXPECT_EQ(engineScrollY(), QStringLiteral("2000"));

    // A script.
    (void)webView_->evaluateJavaScript(QStringLiteral("window.scrollTo(0, 1500)"));
    ASSERT_TRUE(waitFor([&] { return scrollView->contentOffset() == QPointF(0, 1500); }))
        << "offset " << scrollView->contentOffset().y();
    expectDocumentShown(anchorPageAt);

    // A slow drag of 200 points goes on from there, and the engine's late reports of it pull
    // nothing back.
    testing_support::EventGenerator::swipe(QPointF(187, 500), QPointF(187, 300), 2.0, 20);
    advance(5);
    const double offset = scrollView->contentOffset().y();
    EXPECT_GT(offset, 1650);
    EXPECT_LT(offset, 1950);
    expectDocumentShown(anchorPageAt);
    (void)waitFor([] { return false; }, 0.3);
    EXPECT_EQ(scrollView->contentOffset().y(), offset);
    EXPECT_EQ(engineScrollY(), QString::number(std::round(offset)));
}

}  // namespace

// A released page draws its last picture where it stood, and comes back, unreported, at the
// scroll view's offset with the size set in code kept. What it comes back with: the address
// loaded, the HTML text given, or the address a link in that text led to; a load meanwhile
// brings it back as a load of its own.
TEST_F(WebViewTest, AReleasedPageKeepsItsPictureAndComesBackWhereItWasLeft) {
    const auto scrolls = std::make_shared<Scrolls>();
    const auto& scrollView = webView_->scrollView();
    ASSERT_NO_FATAL_FAILURE(loadTallPage(QStringLiteral("/long"), scrolls));
    scrollView->setContentSize(QSizeF(375, kLongHeight + 300));  // a list under the document
    scrollView->setContentOffset(QPointF(0, 777));
    expectDocumentShown(longPageAt);
    const int starts = delegate_->starts;
    const int finishes = delegate_->finishes;

    webView_->releasePage();
    EXPECT_TRUE(webView_->isPageReleased());
    EXPECT_EQ(webView_->evaluateJavaScript(QStringLiteral("window.scrollY")), QString());
    EXPECT_EQ(webView_->url(), server_.url(QStringLiteral("/long")));
    expectDocumentShown(longPageAt);  // the kept picture

    webView_->restorePage();
    EXPECT_FALSE(webView_->isPageReleased());
    EXPECT_TRUE(webView_->isRestoring());
    expectDocumentShown(longPageAt);  // still the kept picture while it loads
    ASSERT_TRUE(waitFor([&] { return !webView_->isRestoring(); }));
    EXPECT_EQ(webView_->evaluateJavaScript(QStringLiteral("window.scrollY")),
              QStringLiteral("777"));
    EXPECT_EQ(scrollView->contentOffset().y(), 777);
    EXPECT_EQ(scrollView->contentSize(), QSizeF(375, kLongHeight + 300));
    EXPECT_EQ(delegate_->starts, starts);
    EXPECT_EQ(delegate_->finishes, finishes);
    expectDocumentShown(longPageAt);  // the engine's own picture again

    // The HTML text given comes back as it was, and once a link led away, the page it led to.
    loadHTMLAndWait(QString::fromStdString(longPage()));
    (void)webView_->evaluateJavaScript(QStringLiteral("window.mark = 'text'"));
    webView_->releasePage();
    webView_->restorePage();
    ASSERT_TRUE(waitFor([&] { return !webView_->isRestoring(); }));
    EXPECT_EQ(webView_->evaluateJavaScript(QStringLiteral("document.getElementById('far') ? "
                                                          "(window.mark || 'again') : ''")),
              QStringLiteral("again"));
    (void)webView_->evaluateJavaScript(QStringLiteral("document.getElementById('far').click()"));
    ASSERT_TRUE(waitFor([&] { return webView_->url().path() == QStringLiteral("/next"); }));
    ASSERT_TRUE(waitFor([&] { return !webView_->isLoading(); }));
    webView_->releasePage();
    webView_->restorePage();
    ASSERT_TRUE(waitFor([&] { return !webView_->isRestoring(); }));
    EXPECT_EQ(webView_->url(), server_.url(QStringLiteral("/next")));
    EXPECT_EQ(webView_->evaluateJavaScript(QStringLiteral("document.body.textContent")),
              QStringLiteral("下一页"));

    webView_->releasePage();
    const int before = delegate_->starts;
    loadAndWait(server_.url(QStringLiteral("/page")));
    EXPECT_FALSE(webView_->isPageReleased());
    EXPECT_EQ(delegate_->starts, before + 1);
    EXPECT_EQ(webView_->title(), QStringLiteral("第一页"));
}

// A restore whose document comes slower than the kept picture may stand stays a restore until
// the document has loaded: it stays unreported and can be let go again meanwhile, and the
// document comes back where it was left.
TEST_F(WebViewTest, ASlowRestoreStaysARestoreUntilItsDocumentHasLoaded) {
    const auto scrolls = std::make_shared<Scrolls>();
    const auto& scrollView = webView_->scrollView();
    ASSERT_NO_FATAL_FAILURE(loadTallPage(QStringLiteral("/long"), scrolls));
    scrollView->setContentOffset(QPointF(0, 777));
    expectDocumentShown(longPageAt);
    const int starts = delegate_->starts;
    const int finishes = delegate_->finishes;
    std::vector<double> progress;
    webView_->onProgress = [&](double value) { progress.push_back(value); };

    server_.holdLongPage(true);
    webView_->releasePage();
    webView_->restorePage();
    (void)waitFor([] { return false; }, 3.5);  // past the time the kept picture stands for it
    EXPECT_TRUE(webView_->isRestoring());
    webView_->releasePage();
    EXPECT_TRUE(webView_->isPageReleased());
    webView_->restorePage();
    (void)waitFor([] { return false; }, 3.5);
    server_.holdLongPage(false);

    ASSERT_TRUE(waitFor([&] { return !webView_->isRestoring() && !webView_->isLoading(); }));
    EXPECT_EQ(webView_->url(), server_.url(QStringLiteral("/long")));
    EXPECT_EQ(webView_->evaluateJavaScript(QStringLiteral("window.scrollY")),
              QStringLiteral("777"));
    EXPECT_EQ(scrollView->contentOffset().y(), 777);
    EXPECT_EQ(delegate_->starts, starts);
    EXPECT_EQ(delegate_->finishes, finishes);
    EXPECT_TRUE(progress.empty());
    expectDocumentShown(longPageAt);
}

// A tap on the picture of a page being restored reaches the document once it is back, where the
// tap was made; it goes nowhere when the page is let go again or loads something else first.
TEST_F(WebViewTest, ATapOnAPageBeingRestoredReachesItOnceItIsBack) {
    const auto scrolls = std::make_shared<Scrolls>();
    ASSERT_NO_FATAL_FAILURE(loadTallPage(QStringLiteral("/long"), scrolls));
    webView_->scrollView()->setContentOffset(QPointF(0, 777));
    expectDocumentShown(longPageAt);

    webView_->releasePage();
    webView_->restorePage();
    testing_support::EventGenerator::tap(QPointF(100, 64 + 100));
    EXPECT_TRUE(webView_->isRestoring());
    ASSERT_TRUE(waitFor([&] { return !webView_->isRestoring(); }));
    EXPECT_TRUE(waitFor([&] { return clicked() == QStringLiteral("100,877"); }, 3))
        << clicked().toStdString();

    for (const bool letGo : {true, false}) {
        webView_->releasePage();
        webView_->restorePage();
        testing_support::EventGenerator::tap(QPointF(100, 64 + 100));
        if (letGo) {
            webView_->releasePage();
            webView_->restorePage();
        } else {
            loadAndWait(server_.url(QStringLiteral("/long")));
        }
        ASSERT_TRUE(waitFor([&] { return !webView_->isRestoring(); }));
        (void)waitFor([] { return false; }, 0.5);
        EXPECT_EQ(clicked(), QString()) << (letGo ? "let go" : "loaded");
    }
}

// A released page drawn at a scale other than its own (as the window draws here) draws its picture
// scaled and, once out of the window, holds only the picture compressed; back in the window it
// draws it again.
TEST_F(WebViewTest, AReleasedPageOutOfTheWindowHoldsOnlyItsCompressedPicture) {
    const auto scrolls = std::make_shared<Scrolls>();
    ASSERT_NO_FATAL_FAILURE(loadTallPage(QStringLiteral("/long"), scrolls));
    webView_->scrollView()->setContentOffset(QPointF(0, 777));
    expectDocumentShown(longPageAt);
    const qint64 live = webView_->snapshot().sizeInBytes();
    ASSERT_GT(live, 0);

    webView_->releasePage();
    expectDocumentShown(longPageAt);
    webView_->removeFromSuperview();
    EXPECT_TRUE(waitFor([&] { return webView_->pictureBytes() < live / 4; }))
        << webView_->pictureBytes() << " bytes of pictures for a picture of " << live;

    // Drawn from the compressed picture, each band within a step or two of its colour.
    window_->addSubview(webView_);
    const QImage shown = window_->renderImage(1.0);
    for (const double row : {850.0, 1050.0, 1350.0}) {
        const QColor seen = shown.pixelColor(100, qRound(64 + row - 777));
        const QColor expected = longPageAt(row);
        EXPECT_LE(std::abs(seen.red() - expected.red()) +
                      std::abs(seen.green() - expected.green()) +
                      std::abs(seen.blue() - expected.blue()),
                  12)
            << "row " << row << ": " << seen.name().toStdString() << " instead of "
            << expected.name().toStdString();
    }
    webView_->removeFromSuperview();
    EXPECT_LT(webView_->pictureBytes(), live / 4);
    window_->addSubview(webView_);
}
