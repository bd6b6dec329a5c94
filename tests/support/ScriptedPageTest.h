#pragma once
// Fixture base for page tests against a scripted content server: the UI fixture, a scripted
// loopback server with the development settings pointed at it, and the toasts the pages show,
// captured. Tear-down lets the toasts and the settings go after the test's own tear-down.

#include "tests/support/DevSettings.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"

#include "common/AppConfig.h"
#include "common/Toast.h"

#include <QString>
#include <QStringList>

namespace testing_support {

class ScriptedPageTest : public UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        const auto problem = useDevelopmentSettings(QString::fromStdString(server_.baseURL()) +
                                                    QStringLiteral("v2/"));
        ASSERT_FALSE(problem.has_value()) << problem->toStdString();
        common::Toast::setPresenter([this](const QString& text, double) { toasts_ << text; });
    }

    void TearDown() override {
        common::Toast::setPresenter(nullptr);
        common::AppConfig::reset();
        UITest::TearDown();
    }

    ScriptedServer server_;
    QStringList toasts_;  ///< the texts of the toasts shown, in order
};

}  // namespace testing_support
