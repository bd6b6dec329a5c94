// How long the first web page takes to open after start-up: the time from making the first web
// view to the end of its first load, of an article-sized page served on loopback. Measured in
// child processes, in alternating pairs: one with the web engine loaded before the application
// object (as when it was linked into the program) and one loading it with the first web view.
//
//   zovelle-web-first-load [PAIRS]

#include "platform/foundation/Paths.h"
#include "platform/web/WebContext.h"
#include "platform/web/WebView.h"

#include <httplib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// An article: a title and twenty paragraphs of text.
std::string articlePage() {
    std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>新闻</title>"
        "<style>body { font-size: 17px; line-height: 1.6; margin: 15px; }</style></head><body>"
        "<h1>今日要闻</h1>";
    for (int i = 0; i < 20; ++i) {
        html += "<p>第" + std::to_string(i + 1) +
                "段：本台记者报道，全省各地今天迎来降温天气，气象部门提醒市民注意防寒保暖，"
                "出行时留意道路结冰情况。</p>";
    }
    return html + "</body></html>";
}

// Ends the child's event loop from the load callbacks. The number given to exit() comes back from
// application.exec() and becomes the process's exit code: 0 for a finished load, 1 for a failed
// one, beside the 2 of the time-out in child().
class FinishDelegate : public ui::WebViewDelegate {
  public:
    void didFinishLoad(ui::WebView&) override { QCoreApplication::exit(0); }
    void didFailLoad(ui::WebView&, const QString& error) override {
        std::fprintf(stderr, "load failed: %s\n", error.toUtf8().constData());
        QCoreApplication::exit(1);
    }
};

// One measurement in this process; prints "first load N ms".
int child(int argc, char* argv[], bool preload) {
    // Qt picks its platform plugin while the application object is built, so this has to be set
    // before that object exists. Offscreen lets the child run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::WebContext::prepareEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The one step that differs between the two kinds of child. It comes before the clock starts,
    // so whatever it loads is left out of the printed time.
    if (preload) ui::WebView::registerSchemes();
    QApplication application(argc, argv);
    const ui::WebContext web;
    QTemporaryDir data;
    foundation::Paths::setDataDir(data.path());

    httplib::Server server;
    const std::string page = articlePage();
    // The handler keeps a reference to the page and runs on the serving thread, so the page must
    // live until that thread is joined below.
    server.Get("/article", [&page](const httplib::Request&, httplib::Response& res) {
        res.set_content(page, "text/html; charset=utf-8");
    });
    // The system picks a free port, so a run can't collide with a port in use. Binding here,
    // before the thread starts, makes the number known for the URL.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });

    const auto delegate = std::make_shared<FinishDelegate>();
    std::shared_ptr<ui::WebView> view;
    QElapsedTimer clock;
    // Runs as the first turns of the event loop, so start-up is not timed and an exit() from the
    // delegate finds a running loop to end.
    QTimer::singleShot(0, [&] {
        clock.start();
        view = ui::make<ui::WebView>(QRectF(0, 0, 375, 667));
        view->setDelegate(delegate);
        view->load(QUrl(QStringLiteral("http://127.0.0.1:%1/article").arg(port)));
    });
    // Gives up after 30 s, inside the 60 s the parent waits, so a hung load ends with code 2
    // instead of being cut off by the parent.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(2); });
    const int result = application.exec();
    const double ms = clock.nsecsElapsed() / 1e6;
    // The view goes while its server and web context still exist. Then stop() lets the serving
    // thread return; without it join() would block, and destroying an unjoined thread would
    // terminate the process.
    view.reset();
    server.stop();
    serving.join();
    if (result == 0) std::printf("first load %.1f ms\n", ms);
    return result;
}

// Starts this program again as a child and reads its time from standard output. Returns -1 when
// the child overruns, exits with a code other than 0 or prints no time.
double runChild(const QString& program, bool preload) {
    QProcess process;
    QStringList arguments{QStringLiteral("--child")};
    if (preload) arguments << QStringLiteral("--preload");
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s", process.readAllStandardError().constData());
        return -1;
    }
    // Must match the line child() prints: "first load 412.3 ms" gives 412.3.
    const auto match = QRegularExpression(QStringLiteral("first load ([0-9.]+) ms"))
                           .match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value. Seven values
// give the one at index 3; four give the mean of those at 1 and 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        return child(argc, argv, argc > 2 && std::strcmp(argv[2], "--preload") == 0);
    }
    QCoreApplication application(argc, argv);
    // Text that is no number reads as 0 and is raised to 1, so the medians and ranges below have a
    // value to work on.
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString program = QCoreApplication::applicationFilePath();
    // One unmeasured run of each reads everything into the page cache.
    if (runChild(program, true) < 0 || runChild(program, false) < 0) return 1;
    std::vector<double> preloaded, lazy;
    for (int i = 0; i < pairs; ++i) {
        // Pair 1 runs the preloaded child first, pair 2 the lazy one, and so on, so a machine that
        // slows or warms up during the run weighs on both kinds alike.
        const bool preloadFirst = i % 2 == 0;
        const double first = runChild(program, preloadFirst);
        const double second = runChild(program, !preloadFirst);
        if (first < 0 || second < 0) return 1;
        const double pre = preloadFirst ? first : second;
        const double onUse = preloadFirst ? second : first;
        preloaded.push_back(pre);
        lazy.push_back(onUse);
        std::printf("pair %2d: engine loaded at start %7.1f ms   on first use %7.1f ms\n", i + 1,
                    pre, onUse);
    }
    std::printf(
        "first web view made to first load finished, median over %d pairs: engine loaded "
        "at start %.1f ms (range %.1f-%.1f), on first use %.1f ms (range %.1f-%.1f)\n",
        pairs, median(preloaded), *std::min_element(preloaded.begin(), preloaded.end()),
        *std::max_element(preloaded.begin(), preloaded.end()), median(lazy),
        *std::min_element(lazy.begin(), lazy.end()), *std::max_element(lazy.begin(), lazy.end()));
    return 0;
}
