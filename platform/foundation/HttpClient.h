#pragma once
// The HTTP client: GET and DELETE with a query, POST and PUT form-encoded, multipart POST with
// file parts; raw bytes back on the main thread. A status outside 200..299 is a failure. Every
// request has a transfer time-out on the run loop's clock. Failures carry the phone platform's
// error codes (-1003 host not found, -1009 not connected, -1001 timed out, ...).

#include "platform/foundation/Dict.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace foundation {

namespace NetworkError {
constexpr int kUnknown = -1;
constexpr int kCancelled = -999;
constexpr int kBadURL = -1000;
constexpr int kTimedOut = -1001;
constexpr int kCannotFindHost = -1003;
constexpr int kCannotConnectToHost = -1004;
constexpr int kNetworkConnectionLost = -1005;
constexpr int kNotConnectedToInternet = -1009;
constexpr int kBadServerResponse = -1011;
constexpr int kCannotDecodeContentData = -1016;
}  // namespace NetworkError

enum class HttpMethod { Get, Post, Put, Delete };

/// A file part of a multipart upload.
struct FilePart {
    QString name;      ///< the form field, e.g. "filedata" or "filedata[]"
    QString fileName;  ///< e.g. "20260101120000.jpg"
    QString mimeType;  ///< e.g. "image/jpg"
    QByteArray data;
};

/// Seconds a request may go without progress before it fails as timed out.
constexpr double kDefaultRequestTimeout = 60.0;

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    QString url;
    /// Text parameters: the query of GET and DELETE, the form body of POST and PUT, or form
    /// fields beside the files of a multipart POST.
    Dict parameters;
    /// File parts; when given, a POST is sent as multipart/form-data.
    std::vector<FilePart> files;
    /// Sends a POST as multipart/form-data even without files (text parts only).
    bool multipart = false;
    double timeout = kDefaultRequestTimeout;
    /// Refuse answers whose content type is not "text/html".
    bool acceptOnlyTextHtml = false;
    /// When given, reads the body of an accepted answer on a worker thread, and its result comes
    /// to the success completion as `HttpResponse::decoded`. The completions of such requests
    /// run in the order their answers came, failed answers included (a cancel or a time-out
    /// fails at once); the request counts as under way until its completion has run, and
    /// cancelling it meanwhile fails it with -999. Must touch
    /// nothing but the bytes it is given.
    std::function<QVariant(const QByteArray& body)> decode;
};

struct HttpResponse {
    int statusCode = 0;
    QByteArray body;
    QString contentType;
    /// What the request's `decode` made of the body (invalid without one).
    QVariant decoded;
};

struct HttpError {
    int code = NetworkError::kUnknown;
    int statusCode = 0;  ///< the HTTP status, when an answer came
    QString message;     ///< what went wrong, for the log
    /// "Error Code=<code> "<message>" URL=<url>": for "error:%@" log lines (redacted there).
    QString url;
    [[nodiscard]] QString description() const;
};

/// A request under way; cancelling it calls the failure completion with -999.
class HttpTask {
  public:
    virtual ~HttpTask() = default;
    virtual void cancel() = 0;
    [[nodiscard]] virtual bool isFinished() const = 0;
};

class HttpClient {
  public:
    using Success = std::function<void(const HttpResponse&)>;
    using Failure = std::function<void(const HttpError&)>;

    /// Sends a request; exactly one of the completions runs later, on the main thread.
    static std::shared_ptr<HttpTask> send(const HttpRequest& request, Success success,
                                          Failure failure);
    /// Number of requests under way (for the automation interface's idle test).
    [[nodiscard]] static int pendingCount();
    /// Forgets every cookie.
    static void clearCookies();
    /// Whether a host is "localhost" or a loopback address (127.0.0.0/8, ::1).
    [[nodiscard]] static bool isLoopbackHost(const QString& host);
    /// Whether a host is written as an IPv4 or IPv6 address rather than a name.
    [[nodiscard]] static bool isAddress(const QString& host);
    /// The URL of a GET or DELETE request with its parameters in the query.
    [[nodiscard]] static QString urlWithQuery(const QString& url, const Dict& parameters);
    /// The form encoding of parameters ("a=1&b=%E4%B8%AD"), keys in sorted order; a list value
    /// gives one field per element under the same name ("id[]=3&id[]=1"), in the list's order.
    [[nodiscard]] static QByteArray formEncode(const Dict& parameters);
};

}  // namespace foundation
