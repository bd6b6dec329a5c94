/*
 * Runs a development server inside the test process and talks to it over loopback HTTP. A
 * TestServer settles its data directory first, then starts the server and keeps the port from
 * which its clients are built. Its get and post share one parser that does not throw, and login
 * takes from an answer the hash that later requests carry. Its query goes around HTTP and reads
 * the SQLite file in the data directory. The free functions make pictures, forms and raw
 * connections for requests.
 */
#include "TestServer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace devserver::testing {
namespace {

nlohmann::json parse(const httplib::Result& result) {
    if (!result) {
        return nlohmann::json::value_t::discarded;
    }
    return nlohmann::json::parse(result->body, nullptr, /*allow_exceptions=*/false);
}

}  // namespace

std::string encodedPicture(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; filling it gives the encoder defined content.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

std::string pngHeaderClaiming(std::uint32_t width, std::uint32_t height) {
    // The length is explicit because the literal holds zero bytes, at which a plain C string would
    // end: 8 bytes of signature, 4 of chunk length (13) and 4 of chunk type.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores sizes with the highest byte first: 300 becomes 00 00 01 2C.
    for (const std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
    bytes += std::string("\x08\x02\0\0\0\0\0\0\0", 9);
    return bytes;
}

bool haveFfmpeg() {
    return std::system("command -v ffmpeg > /dev/null 2>&1") == 0;
}

std::string tipOffForm(const std::string& text, const std::vector<std::string>& photos) {
    std::string form;
    // The first entry spells out the pair type so that the list's element type can be deduced; the
    // others are bare braces.
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"nickname", "王先生"},
                                      {"location", "济南"},
                                      {"body", text},
                                      {"phone", "13800000001"}}) {
        form += "--zzbound\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                value + "\r\n";
    }
    // Photo bytes go in unescaped, so they must not contain the boundary line.
    for (const std::string& photo : photos) {
        form +=
            "--zzbound\r\nContent-Disposition: form-data; name=\"filedata[]\"; "
            "filename=\"p.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" +
            photo + "\r\n";
    }
    return form + "--zzbound--\r\n";
}

int connectRaw(int port, std::chrono::seconds receiveTimeout) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // Set after connecting, so it limits reads only; zero seconds would mean no limit.
    timeval timeout{static_cast<time_t>(receiveTimeout.count()), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so the path is stored only after it succeeds.
    std::string pattern = std::filesystem::temp_directory_path() / "zovelle-devserver-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

TestServer::TestServer() : TestServer(Options{}) {}

// Members are built in the order they are declared, each from the one before, and destroyed in
// reverse, so the server is gone before its directory is removed.
TestServer::TestServer(Options options)
    : ownDir_(std::in_place), dataDir_(ownDir_->path()), server_(dataDir_.string()) {
    server_.setHeaderFaults(options.headerFaults);
    port_ = server_.start(0);
}

// Leaves ownDir_ empty, so nothing deletes the directory and a later server can start on it.
TestServer::TestServer(std::filesystem::path dataDir)
    : dataDir_(std::move(dataDir)), server_(dataDir_.string()) {
    port_ = server_.start(0);
}

TestServer::~TestServer() {
    server_.stop();
}

httplib::Client TestServer::client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_tcp_nodelay(true);
    // As long as the client waits for an answer without progress. Answers that run ffmpeg (an
    // upload decoded, the programme media made on first use) take seconds, and many more on a
    // busy machine.
    client.set_read_timeout(60, 0);
    return client;
}

nlohmann::json TestServer::get(const std::string& path) const {
    return parse(client().Get("/v2/" + path));
}

nlohmann::json TestServer::post(const std::string& path, const httplib::Params& form) const {
    return parse(client().Post("/v2/" + path, form));
}

std::vector<std::string> TestServer::query(const std::string& statement) const {
    std::vector<std::string> values;
    sqlite3* db = nullptr;
    // SQLite usually hands out a handle even when opening fails; it carries the message and still
    // has to be closed.
    if (sqlite3_open((dataDir_ / "devserver.sqlite").c_str(), &db) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open the database: " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return values;
    }
    // The server may hold a lock on the same database; wait up to five seconds instead of failing
    // at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db, statement.c_str(), -1, &rows, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << statement << ": " << sqlite3_errmsg(db);
    } else {
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(rows, 0);
            values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        // The loop also ends on an error; rows read before it are still returned.
        if (step != SQLITE_DONE) ADD_FAILURE() << statement << ": " << sqlite3_errmsg(db);
    }
    // The statement has to go first, or sqlite3_close refuses to close the connection.
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return values;
}

std::string TestServer::login(const std::string& phone) const {
    const auto answer = post("user/login", {{"phone", phone}, {"password", "zovelle123"}});
    // The object check comes first because value() throws on any other type.
    if (!answer.is_object() || answer.value("status", 0) != 1) {
        ADD_FAILURE() << "login of " << phone << " failed: " << answer.dump();
        return {};
    }
    return answer.value("hash", "");
}

nlohmann::json keepingHash(const httplib::Result& result, std::string& hash) {
    if (!result) return nlohmann::json();
    nlohmann::json answer = nlohmann::json::parse(result->body, nullptr, false);
    // An answer without a hash leaves the caller's session as it was.
    if (answer.is_object() && answer.contains("hash")) hash = answer["hash"];
    return answer;
}

}  // namespace devserver::testing
