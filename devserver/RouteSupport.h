#pragma once
// What the route modules share: dates as answers write them, form fields and list pages, users'
// texts as answers show them and the expansion of the server's addresses, the session a
// request's "hash" names, the control routes' loopback check and answer, files served, and media
// made once by ffmpeg on a worker.

#include "devserver/Envelope.h"
#include "devserver/Ffmpeg.h"
#include "devserver/Store.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace devserver {

/// The moment `seconds` (since the Unix epoch) as dates in answers read: in local time, as the
/// client shows the times it is sent as numbers, to the minute ("2024-05-01 09:30") or with
/// `withTime` false the day only ("2024-05-01").
[[nodiscard]] std::string dateText(std::int64_t seconds, bool withTime = true);
/// The time now as dateText() writes it.
[[nodiscard]] std::string nowText();

/// The page of a list that a request asks for ("page", from 1; 1 when it is missing); nothing
/// when it is not a page number.
[[nodiscard]] std::optional<std::int64_t> pageOf(const httplib::Request& req);
/// The rows before page `page` of `size` rows; a page so far out that they cannot be counted is
/// past every row, whatever its number, and so empty.
[[nodiscard]] std::int64_t pageOffset(std::int64_t page, std::int64_t size);

/// A text a user typed, as an answer holds it so that it is shown exactly as typed: set apart from
/// the server's own texts, whose placeholders for the server's addresses ("{base}", "{foreign}")
/// expandAddresses() expands, and written back by it as the text it is. Every user's text that
/// goes into an answer goes through it.
[[nodiscard]] nlohmann::json asTyped(std::string_view text);
/// Expands the placeholders in the server's own texts of an answer: "{base}" to `base`,
/// "{foreign}" to `foreign` (addresses that hold nothing JSON would escape); users' texts
/// (asTyped()) become texts again, as typed.
void expandAddresses(Envelope& answer, const std::string& base, const std::string& foreign);

/// A field of a form: a multipart part without a file name, else the query or form parameter;
/// nothing when there is neither.
[[nodiscard]] std::optional<std::string> formField(const httplib::Request& req,
                                                   const std::string& name);
/// A field of a form as formField(), "" when there is none.
[[nodiscard]] std::string field(const httplib::Request& req, const std::string& name);
/// The id a client gave an upload so that a retry is stored once (field "requestid", 1 to 64
/// letters, digits, '-' or '_'): "" when none was given, nothing when it is malformed.
[[nodiscard]] std::optional<std::string> requestIdOf(const httplib::Request& req);

/// The session that the request's "hash" names; nothing for a missing, unknown, old or ended
/// hash. With `renew` the session moves to a fresh token (see Store::authenticate).
[[nodiscard]] std::optional<Session> sessionOf(Store& store, const httplib::Request& req,
                                               bool renew = true);
/// The answer to a request that needs a session and names none.
[[nodiscard]] Envelope notLoggedIn();

/// Whether a peer address is this machine's loopback.
[[nodiscard]] bool isLoopback(const std::string& address);
/// A control route's JSON answer.
void controlAnswer(httplib::Response& res, int status, const nlohmann::json& body);

/// Media made once, on a worker thread started by the first request that needs them; later
/// requests wait for the same making. Going away kills a running ffmpeg and joins the worker.
class MediaMaker {
  public:
    /// `make` makes the media with the runner it is given and says whether they can be served;
    /// `notServed` and `making` name them in the runner's messages.
    MediaMaker(std::string notServed, std::string making, std::function<bool(FfmpegRunner&)> make);
    ~MediaMaker();
    MediaMaker(const MediaMaker&) = delete;
    MediaMaker& operator=(const MediaMaker&) = delete;

    /// Starts the making on first use and waits until it is done or a minute has passed; true
    /// when the media can be served.
    bool waitUntilReady();

  private:
    void finish(bool ready);

    FfmpegRunner ffmpeg_;
    std::function<bool(FfmpegRunner&)> make_;
    std::thread worker_;
    std::once_flag started_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool ready_ = false;
};

/// Answers `req` with the bytes of `path` as `contentType`, read from the file as they are sent,
/// or 404 when it cannot be read. A Range header of one part, or of parts that overlap or touch,
/// gets those bytes (206, with Content-Range); one that no byte of the file satisfies gets 416
/// with "Content-Range: bytes */<size>"; any other (parts apart, too many parts) is ignored and
/// the whole file goes.
void serveFile(const httplib::Request& req, const std::filesystem::path& path,
               const char* contentType, httplib::Response& res);

}  // namespace devserver
