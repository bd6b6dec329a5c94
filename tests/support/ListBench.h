#pragma once
// What the list benchmarks share: the screen at 375 x 667, a data folder and defaults of their
// own, the client pointed at an in-process content server (filled by the benchmark first), and
// the page under test shown at the root of a navigation stack in a window, its list loaded page
// by page as a reader scrolling to the end would.

#include "tests/support/ContentServer.h"

#include "app/KKNavigationController.h"
#include "common/AppConfig.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace testing_support {

class ListBench {
  public:
    ListBench() {
        ui::Screen::configure(QSizeF(375, 667));
        foundation::Paths::setDataDir(dataDir_.path());
        foundation::UserDefaults::openStandard(foundation::Paths::defaultsFile());
        common::AppConfig::set(QStringLiteral("apiBaseURL"),
                               QStringLiteral("http://127.0.0.1:%1/v2/").arg(server_.port()));
    }

    [[nodiscard]] ContentServer& server() { return server_; }

    /// Waits until no request of the client is under way (at most `seconds`).
    static void settle(double seconds = 30) {
        foundation::RunLoop::main().runUntil(
            [] { return foundation::HttpClient::pendingCount() == 0; }, seconds);
    }

    /// Shows the page in a window and waits for its first load, then asks it for more with
    /// `loadMore` until `rows` gives `wanted` (or a page adds none). Whether it got there; when
    /// not, says how many `what` came.
    bool show(const std::shared_ptr<ui::ViewController>& page,
              const std::function<qsizetype()>& rows, const std::function<void()>& loadMore,
              qsizetype wanted, const char* what) {
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        window->setRootViewController(std::make_shared<app::KKNavigationController>(page));
        settle();
        while (rows() < wanted) {
            const qsizetype before = rows();
            loadMore();
            settle();
            if (rows() == before) break;
        }
        if (rows() >= wanted) return true;
        std::fprintf(stderr, "only %lld %s loaded\n", static_cast<long long>(rows()), what);
        return false;
    }

    std::shared_ptr<ui::Window> window;

  private:
    QTemporaryDir dataDir_;
    ContentServer server_;
};

}  // namespace testing_support
