#pragma once
// The development settings file as tests of the application start from: read fresh, with the
// content server's base URL pointed at a test server.

#include "common/AppConfig.h"

#include <QString>

namespace testing_support {

/// Reads config/zovelle.dev.json over the built-in defaults and points "apiBaseURL" at
/// `apiBaseURL` (ending in "/v2/"); returns the problem when the file cannot be used.
[[nodiscard]] inline std::optional<QString> useDevelopmentSettings(const QString& apiBaseURL) {
    common::AppConfig::reset();
    auto problem =
        common::AppConfig::load(QStringLiteral(ZOVELLE_SOURCE_DIR "/config/zovelle.dev.json"));
    if (!problem) common::AppConfig::set(QStringLiteral("apiBaseURL"), apiBaseURL);
    return problem;
}

}  // namespace testing_support
