/*
 * Retargets a client's settings at a server on another loopback port. The host and port in the
 * base URL serve as the search text for the other string values, and its port number picks out the
 * integers to change. The writer parses the settings file, passes it through this step and saves
 * the result, turning exceptions into false.
 */
#include "devserver/ClientSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <stdexcept>

namespace devserver {

nlohmann::json clientSettingsFor(nlohmann::json settings, int port, int heartbeatPort) {
    const std::string base = settings.at("apiBaseURL").get<std::string>();
    const auto hostStart = base.find("://");
    if (hostStart == std::string::npos) {
        throw std::runtime_error("apiBaseURL has no scheme: " + base);
    }
    const std::string authority =
        base.substr(hostStart + 3, base.find('/', hostStart + 3) - (hostStart + 3));
    const auto colon = authority.rfind(':');
    if (colon == std::string::npos) {
        throw std::runtime_error("apiBaseURL has no port: " + base);
    }
    const int templatePort = std::stoi(authority.substr(colon + 1));
    const std::string own = "127.0.0.1:" + std::to_string(port);
    for (auto& [key, value] : settings.items()) {
        if (value.is_string()) {
            std::string text = value.get<std::string>();
            // The search resumes after the inserted text, so it ends even when the new address
            // contains the old one.
            for (auto at = text.find(authority); at != std::string::npos;
                 at = text.find(authority, at + own.size())) {
                text.replace(at, authority.size(), own);
            }
            value = text;
        } else if (value.is_number_integer() && value.get<long long>() == templatePort &&
                   key.ends_with("Port")) {
            value = port;
        }
    }
    // Set after the loop, which would otherwise overwrite a heartbeat port equal to templatePort.
    settings["heartbeatPort"] = heartbeatPort;
    return settings;
}

bool writeClientSettings(const std::string& path, int port, int heartbeatPort) {
    try {
        std::ifstream in(ZOVELLE_DEVSERVER_CLIENT_SETTINGS);
        const std::string text =
            clientSettingsFor(nlohmann::json::parse(in), port, heartbeatPort).dump(4) + "\n";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        const bool written =
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // close() comes first so that it runs even after a failed or short write.
        return ::close(fd) == 0 && written;
    } catch (const std::exception& e) {
        std::cerr << "zovelle-devserver: cannot make the client's settings: " << e.what() << '\n';
        return false;
    }
}

}  // namespace devserver
