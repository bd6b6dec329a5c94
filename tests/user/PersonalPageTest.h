#pragma once
// Fixture of the tests of the user's list pages (messages, favourites): the development server
// in-process on a fresh data folder, a sample user logged in, the page in a swipe-back stack at
// the window's root, toasts and "IsGesture" recorded, and the router recording what opens.

#include "tests/support/ContentServer.h"
#include "tests/support/DevSettings.h"
#include "tests/support/RecordingRouter.h"
#include "tests/support/UITest.h"

#include "app/KKNavigationController.h"
#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Toast.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <httplib.h>
#include <sqlite3.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace testing_support {

class PersonalPageTest : public UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        port_ = server_.port();
        ASSERT_FALSE(useDevelopmentSettings(QStringLiteral("http://127.0.0.1:%1/v2/").arg(port_)));
        common::Toast::setPresenter(
            [this](const QString& text, double) { events_ << "toast " + text; });
        lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
            common::notifications::kIsGesture, [this](const foundation::Notification& n) {
                events_ << "IsGesture " + n.object.toString();
            });
    }

    void TearDown() override {
        window_->setRootViewController(nullptr);
        advance(1);
        lifetime_.clear();
        common::Toast::setPresenter(nullptr);
        common::AppConfig::reset();
        server_->stop();
        UITest::TearDown();
    }

    /// Logs a sample user in at the server and stores the record as the client does.
    void logIn(const QString& phone) {
        httplib::Client http("127.0.0.1", port_);
        const auto answer =
            http.Post("/v2/user/login", httplib::Params{{"phone", phone.toStdString()},
                                                        {"password", "zovelle123"},
                                                        {"pushkey", ""}});
        ASSERT_TRUE(answer);
        const QVariantMap record = QJsonDocument::fromJson(QByteArray::fromStdString(answer->body))
                                       .object()
                                       .value("data")
                                       .toObject()
                                       .toVariantMap();
        ASSERT_FALSE(record.value("hash").toString().isEmpty()) << answer->body;
        foundation::UserDefaults::standard().setObject(record, common::kUserInfoKey);
    }

    /// Shows the page as the root of a swipe-back stack and waits for its first page.
    void showInStack(const std::shared_ptr<ui::ViewController>& page) {
        stack_ = std::make_shared<app::KKNavigationController>(page);
        show(stack_);
        settle();
    }

    /// Runs SQL on the server's database beside the server.
    void sql(const std::string& statement) { server_.sql(statement); }

    /// The first column of the rows a query gives, as text.
    QStringList query(const std::string& statement) { return server_.query(statement); }

    /// Taps a row's delete button; gives the confirmation it brings up.
    template <class Cell>
    std::shared_ptr<ui::AlertView> askToDelete(const std::shared_ptr<Cell>& cell) {
        if (!cell) return nullptr;
        EventGenerator::tap(*cell->deleteButton());
        advance(0.5);
        const auto alerts = ui::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.front();
    }

    /// The centre of a row's cell on the screen.
    static QPointF rowCentre(const ui::TableView& table, int row) {
        const auto cell = table.cellForRowAtIndexPath({0, row});
        return cell ? cell->convertPointTo(cell->bounds().center(), nullptr) : QPointF(-1, -1);
    }

    testing_support::ContentServer server_;
    int port_ = 0;
    std::shared_ptr<app::KKNavigationController> stack_;
    RecordingRouter router_;
    foundation::Lifetime lifetime_;
    QStringList events_;
};

}  // namespace testing_support
