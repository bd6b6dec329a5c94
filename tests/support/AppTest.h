#pragma once
// Fixture base for tests of the application: the platform fixture, the development settings
// with the content server pointed at a scripted loopback server, and the toasts captured.

#include "tests/support/DevSettings.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/ScriptedServer.h"

#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Toast.h"

namespace testing_support {

class AppTest : public PlatformTest {
  protected:
    struct ShownToast {
        QString text;
        double seconds;
    };

    void SetUp() override {
        PlatformTest::SetUp();
        const auto problem = useDevelopmentSettings(QString::fromStdString(server_.baseURL()) +
                                                    QStringLiteral("v2/"));
        ASSERT_FALSE(problem.has_value()) << problem->toStdString();
        common::Toast::setPresenter([this](const QString& text, double seconds) {
            toasts_.push_back({text, seconds});
        });
    }

    void TearDown() override {
        common::Toast::setPresenter(nullptr);
        while (common::Helper::isHUDShown()) common::Helper::removeHUD();
        common::AppConfig::reset();
        PlatformTest::TearDown();
    }

    /// Stores a logged-in user record.
    void logIn(const foundation::Dict& record) {
        foundation::UserDefaults::standard().setObject(record, common::kUserInfoKey);
    }

    foundation::Dict storedUser() const {
        return foundation::UserDefaults::standard()
            .dictionaryForKey(common::kUserInfoKey)
            .value_or(foundation::Dict{});
    }

    ScriptedServer server_;
    std::vector<ShownToast> toasts_;
};

}  // namespace testing_support
