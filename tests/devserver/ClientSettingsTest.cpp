// The settings file the server writes for a client run by hand against it.

#include "devserver/ClientSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace devserver::testing {
namespace {

using nlohmann::json;

// Runs the development settings through clientSettingsFor with two made-up ports and checks that
// the server's addresses carry them, that settings unrelated to the server come through unchanged,
// and that an object with one address and no port in it is refused by an exception.
TEST(DevServerClientSettings, EveryHostAndPortOfTheServerPointsAtTheGivenPort) {
    std::ifstream in(std::string(ZOVELLE_DEVSERVER_SAMPLE_DIR) + "/../../config/zovelle.dev.json");
    const json original = json::parse(in);
    const json settings = clientSettingsFor(original, 41234, 41235);
    EXPECT_EQ(settings["apiBaseURL"], "http://127.0.0.1:41234/v2/");
    for (const char* key : {"webUserHost", "shareHost", "tvStreamHost", "radioStreamHost"}) {
        EXPECT_EQ(settings[key], "127.0.0.1:41234") << key;
    }
    EXPECT_EQ(settings["heartbeatPort"], 41235);
    EXPECT_EQ(settings["webDomain"], "127.0.0.1");
    EXPECT_EQ(settings["appStoreURL"], "http://127.0.0.1:41234/web/download.html");
    EXPECT_EQ(settings.dump().find(":8360"), std::string::npos) << settings.dump(2);
    // Everything else is as it was.
    for (const auto& [key, value] : original.items()) {
        // Leaves out the values that are meant to change: heartbeatPort by name, since the text
        // search looks only at strings, and every string that contains 8360.
        if (key != "heartbeatPort" &&
            !(value.is_string() && value.get<std::string>().find("8360") != std::string::npos)) {
            EXPECT_EQ(settings[key], value) << key;
        }
    }
    EXPECT_THROW((void)clientSettingsFor(json{{"apiBaseURL", "http://127.0.0.1/v2/"}}, 1, 2),
                 std::exception);
}

}  // namespace
}  // namespace devserver::testing
