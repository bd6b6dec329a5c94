// The web view on the real engine, offscreen: loads, scripts, the bridge scheme, taps and the
// user agent, against pages served on loopback.

#include "tests/support/UITest.h"

#include "platform/web/WebContext.h"
#include "platform/web/WebView.h"

#include <httplib.h>

#include <QColor>

#include <mutex>
#include <thread>

namespace {

constexpr char kPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>第一页</title>
<style>body { margin: 0; } #go { display: block; width: 200px; height: 100px; background: #ff9600; }</style>
<script>window.answer = 41;</script></head>
<body><a id="go" href="ios:openLoginView">登录</a><p>正文</p></body></html>)";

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
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~PageServer() {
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

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> userAgents_;
};

// Records what the web view reports, and refuses paths it is told to.
class RecordingDelegate : public ui::WebViewDelegate {
public:
    bool shouldStartLoad(ui::WebView&, const ui::WebNavigation& navigation) override {
        navigations.push_back(navigation);
        return !navigation.url.path().endsWith(QStringLiteral("/other"));
    }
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

    void loadAndWait(const QUrl& url) {
        const int before = delegate_->finishes + delegate_->failures;
        webView_->load(url);
        ASSERT_TRUE(waitFor([&] { return delegate_->finishes + delegate_->failures > before; }));
    }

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

}  // namespace
