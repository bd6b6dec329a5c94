// The settings file: the content server's other addresses follow "apiBaseURL" unless given.

#include "common/AppConfig.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using common::AppConfig;

class AppConfigTest : public ::testing::Test {
  protected:
    // The configuration is shared by the whole process, so a test's settings would otherwise carry
    // over into the next.
    void TearDown() override { AppConfig::reset(); }

    // Writes the JSON to a file and loads it. An empty result means success; a text, also used
    // when the file can't be written, means failure. Closing first flushes the data that load()
    // reads.
    std::optional<QString> load(const QByteArray& json) {
        const QString path = dir_.filePath(QStringLiteral("settings.json"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write");
        file.write(json);
        file.close();
        return AppConfig::load(path);
    }

    QTemporaryDir dir_;
};

TEST_F(AppConfigTest, AddressesNotGivenFollowTheApiBaseURL) {
    ASSERT_FALSE(load(R"({"apiBaseURL": "http://127.0.0.1:9123/v2/"})").has_value());
    const AppConfig& config = AppConfig::shared();
    EXPECT_EQ(config.webDomain(), "127.0.0.1");
    for (const char* key : {"webUserHost", "shareHost", "tvStreamHost", "radioStreamHost"}) {
        EXPECT_EQ(config.string(QString::fromLatin1(key)), "127.0.0.1:9123") << key;
    }
    EXPECT_EQ(config.integer(QStringLiteral("heartbeatPort")), 9123);
}

TEST_F(AppConfigTest, AddressesGivenInTheFileStand) {
    ASSERT_FALSE(
        load(R"({"apiBaseURL": "http://127.0.0.1:9123/v2/", "webUserHost": "user.example:8443",
                          "webDomain": "www.example", "heartbeatPort": 7000})")
            .has_value());
    const AppConfig& config = AppConfig::shared();
    EXPECT_EQ(config.webUserHost(), "user.example:8443");
    EXPECT_EQ(config.webDomain(), "www.example");
    EXPECT_EQ(config.integer(QStringLiteral("heartbeatPort")), 7000);
    // Not given in the file, so it still follows the API address although its neighbours were set.
    EXPECT_EQ(config.shareHost(), "127.0.0.1:9123");
}

}  // namespace
