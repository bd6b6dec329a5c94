// zovelle-devserver-bare: the reference side of the content server's benchmark. A cpp-httplib
// server with the library's defaults that answers every GET with one fixed body, as the content
// server would answer it, and does nothing else. Loopback only. With --encoding the body is
// already compressed: it goes as it is, with that Content-Encoding, and is never compressed again.
//
//   zovelle-devserver-bare --body FILE [--encoding NAME] [--port N]
// prints "listening on 127.0.0.1:<port>" once it is ready; SIGINT or SIGTERM stops it.

#include <httplib.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
    std::string bodyFile;
    std::string encoding;
    int port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view arg = argv[i];
        if (arg == "--body") {
            bodyFile = argv[i + 1];
        } else if (arg == "--encoding") {
            encoding = argv[i + 1];
        } else if (arg == "--port") {
            port = std::atoi(argv[i + 1]);
        }
    }
    std::ifstream in(bodyFile, std::ios::binary);
    if (bodyFile.empty() || !in) {
        std::cerr << "usage: zovelle-devserver-bare --body FILE [--encoding NAME] [--port N]\n";
        return 2;
    }
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    server.set_tcp_nodelay(true);
    server.Get(".*", [&body, &encoding](const httplib::Request&, httplib::Response& res) {
        if (encoding.empty()) {
            res.set_content(body, "text/html; charset=utf-8");
            return;
        }
        // A content of a known length is sent as it is.
        res.set_header("Content-Encoding", encoding);
        res.set_content_provider(
            body.size(), "text/html; charset=utf-8",
            [&body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(body.data() + offset, length);
            });
    });
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::cerr << "zovelle-devserver-bare: cannot listen\n";
        return 1;
    }
    std::thread listener([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::cout << "listening on 127.0.0.1:" << bound << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    listener.join();
    return 0;
}
