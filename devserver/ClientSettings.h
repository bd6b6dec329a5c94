#pragma once
// The client's development settings for a content server on any port, so that a person can run
// the client by hand against it ("zovelle-devserver --print-settings FILE").

#include <nlohmann/json.hpp>

#include <string>

namespace devserver {

/// `settings` (the client's settings file, config/zovelle.dev.json) with every host and port of
/// the content server it names (the address in its "apiBaseURL", and "...Port" numbers equal to
/// that port) moved to 127.0.0.1:`port`, and "heartbeatPort" set to `heartbeatPort`. Throws when
/// "apiBaseURL" is missing or has no port.
[[nodiscard]] nlohmann::json clientSettingsFor(nlohmann::json settings, int port,
                                               int heartbeatPort);

/// Writes clientSettingsFor() of the development settings file to `path` (mode 0600: it holds
/// the client's development keys); false when it cannot.
bool writeClientSettings(const std::string& path, int port, int heartbeatPort);

}  // namespace devserver
