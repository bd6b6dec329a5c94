// zovelle-devserver: the local content server, run as a process for the client and for scripts.

#include "devserver/ClientSettings.h"
#include "devserver/DevServer.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

namespace {

int usage() {
    std::cerr << "usage: zovelle-devserver --data-dir DIR [--port N] [--heartbeat-port M]\n"
                 "                         [--print-settings FILE] [--header-faults]\n"
                 "  Serves the content API on 127.0.0.1:N (0, the default, picks a free port)\n"
                 "  and the live-stream heartbeat on 127.0.0.1:M (0 picks a free port; the\n"
                 "  default is 9091 with a given --port, and a free port beside --port 0),\n"
                 "  and prints \"listening on 127.0.0.1:<port>\" once it is ready.\n"
                 "  --print-settings writes FILE first: the client's development settings with\n"
                 "  every host and port pointing at this server (zovelle --config FILE).\n"
                 "  --header-faults honours the fault header X-Dev-Fault of requests (tests).\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir;
    std::string settingsFile;
    int port = 0;
    int heartbeatPort = -1;  // not given
    bool headerFaults = false;
    const auto portValue = [](const char* text) -> int {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        return *end != '\0' || value < 0 || value > 65535 ? -1 : static_cast<int>(value);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--data-dir" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (arg == "--print-settings" && i + 1 < argc) {
            settingsFile = argv[++i];
        } else if (arg == "--header-faults") {
            headerFaults = true;
        } else if (arg == "--heartbeat-port" && i + 1 < argc) {
            heartbeatPort = portValue(argv[++i]);
            if (heartbeatPort < 0) return usage();
        } else if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 65535) {
                return usage();
            }
            port = static_cast<int>(value);
        } else {
            return usage();
        }
    }
    if (dataDir.empty()) {
        return usage();
    }
    // A server on any free port runs beside others (a test run beside `make run`): its heartbeat
    // host takes any free port too, which --print-settings and the output name.
    if (heartbeatPort < 0) heartbeatPort = port == 0 ? 0 : 9091;

    // Everything the server writes (database, media) is its user's only.
    umask(077);

    // Block the stop signals before any thread starts, so that only sigwait() below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    devserver::DevServer server(dataDir);
    server.setHeartbeatPort(heartbeatPort);
    server.setHeaderFaults(headerFaults);
    try {
        const int boundPort = server.start(port);
        if (!settingsFile.empty() &&
            !devserver::writeClientSettings(settingsFile, boundPort, server.heartbeatPort())) {
            std::cerr << "zovelle-devserver: cannot write " << settingsFile << '\n';
            return 1;
        }
        std::cout << "heartbeat on 127.0.0.1:" << server.heartbeatPort() << std::endl;
        std::cout << "listening on 127.0.0.1:" << boundPort << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "zovelle-devserver: " << e.what() << '\n';
        return 1;
    }

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}
