#pragma once
// Fixture base for page tests that run the application's pages, web pages among them, against
// the content server in the test's own process: the UI fixture, the server, the development
// settings pointed at it (its own site as the web user host), the application delegate as the
// router, toasts captured, and a tear-down that lets the web profiles go before the server.
// For the executables that link the application and the content server.

#include "tests/support/ContentServer.h"
#include "tests/support/DevSettings.h"
#include "tests/support/UITest.h"

#include "app/AppDelegate.h"
#include "common/AppConfig.h"
#include "common/Toast.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/web/WebContext.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

namespace testing_support {

class WebPageTest : public UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        // The server checks the web identity token's time against its own clock.
        foundation::RunLoop::main().useVirtualClock(
            static_cast<double>(QDateTime::currentSecsSinceEpoch()));
        port_ = server_.port();
        host_ = server_.host();
        ASSERT_FALSE(useDevelopmentSettings(server_.apiBaseURL()));
        common::AppConfig::set("webUserHost", host_);
        common::Toast::setPresenter([this](const QString& text, double) { toasts_ << text; });
        delegate_ = std::make_shared<app::AppDelegate>();
        ui::Application::shared().setDelegate(delegate_);
    }

    void TearDown() override {
        window_->setRootViewController(nullptr);
        releasePages();
        advance(1);
        ui::WebContext::current()->releaseIdleProfiles();
        ui::Application::shared().setDelegate(nullptr);
        delegate_.reset();
        common::Toast::setPresenter(nullptr);
        common::AppConfig::reset();
        server_->stop();
        UITest::TearDown();
    }

    /// Drops the test's own pages, so that their web views go before the profiles do.
    virtual void releasePages() {}

    /// An address on the server's own site, and the same path on another site (same server).
    [[nodiscard]] QString own(const QString& path) const { return "http://" + host_ + path; }
    [[nodiscard]] QString foreign(const QString& path) const {
        return QStringLiteral("http://localhost:%1%2").arg(port_).arg(path);
    }

    ContentServer server_;
    int port_ = 0;
    QString host_;
    std::shared_ptr<app::AppDelegate> delegate_;
    QStringList toasts_;
};

}  // namespace testing_support
