/*
 * Runs HTTP requests over a transport that may still be opening and reports each outcome through a
 * success or a failure callback. A task builds its URL, arms a time-out, waits for the transport
 * and sends; the answer is then checked, decoded on a single worker thread if the request asks for
 * it, and concluded. The task holds a pointer to itself until it ends, so a caller may drop the
 * returned handle. Its state and the pending count have no locks, so everything but the decoding
 * must stay on one thread.
 */
#include "platform/foundation/HttpClient.h"

#include "platform/foundation/HttpProgress.h"

#include "platform/foundation/Escaping.h"
#include "platform/foundation/NetworkEngine.h"
#include "platform/foundation/NetworkTransport.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>

#include <optional>
#include <utility>

namespace foundation {

namespace {

// Raised once in Task::start and lowered once in Task::finish; every way a task can end must pass
// through finish or the count drifts.
int& pending() {
    static int count = 0;
    return count;
}

QByteArray methodVerb(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get:
            return "GET";
        case HttpMethod::Post:
            return "POST";
        case HttpMethod::Put:
            return "PUT";
        case HttpMethod::Delete:
            return "DELETE";
    }
    return "GET";
}

bool isLoopback(const QUrl& url) {
    return HttpClient::isLoopbackHost(url.host());
}

// Maps a failed exchange to the phone platform's URL error codes.
int errorCodeFor(net::Failure failure, bool ourTimeoutFired, const QUrl& url) {
    // Our time-out ends an exchange by aborting it, which may be reported as a cancel, so the flag
    // has to be looked at before the failure.
    if (ourTimeoutFired) return NetworkError::kTimedOut;
    // Being offline outranks the transport's own reason: a failed host lookup without a network is
    // reported as no connection. Loopback works without one and keeps its real reason.
    if (!isLoopback(url) && Reachability::status() == Reachability::Status::NotReachable) {
        return NetworkError::kNotConnectedToInternet;
    }
    switch (failure) {
        case net::Failure::HostNotFound:
            return NetworkError::kCannotFindHost;
        case net::Failure::ConnectionRefused:
            return NetworkError::kCannotConnectToHost;
        case net::Failure::RemoteHostClosed:
            return NetworkError::kNetworkConnectionLost;
        case net::Failure::Cancelled:
            return NetworkError::kCancelled;
        case net::Failure::TimedOut:
            return NetworkError::kTimedOut;
        case net::Failure::NotConnected:
            return NetworkError::kNotConnectedToInternet;
        case net::Failure::None:
        case net::Failure::Other:
            break;
    }
    return NetworkError::kUnknown;
}

// Answers of requests that decode their bodies: decoded one at a time on a worker thread, in the
// order they came, and handed back to the main thread in that order.
void inAnswerOrder(std::function<QVariant()> work, std::function<void(const QVariant&)> deliver) {
    static QThreadPool* const worker = [] {
        auto* pool = new QThreadPool();  // lives as long as the process: answers may be under way
        pool->setMaxThreadCount(1);
        return pool;
    }();
    worker->start([work = std::move(work), deliver = std::move(deliver)]() mutable {
        // Refused answers come with no work, yet they still pass through the queue, so they cannot
        // overtake earlier answers that are being decoded.
        QVariant decoded = work ? work() : QVariant();
        QCoreApplication* application = QCoreApplication::instance();
        // Without an application object there is no event loop to deliver to, and the answer is
        // dropped.
        if (application == nullptr) return;
        // The queued call runs deliver on the thread the application object lives on, and posted
        // calls keep their order.
        QMetaObject::invokeMethod(
            application,
            [deliver = std::move(deliver), decoded = std::move(decoded)] { deliver(decoded); },
            Qt::QueuedConnection);
    });
}

// The transport's form of a request.
net::Request exchangeFor(const HttpRequest& request, const QUrl& url) {
    net::Request out;
    out.url = url;
    out.verb = methodVerb(request.method);
    // Files force the multipart form even when the request did not ask for it, as a form-encoded
    // body has no place for them.
    if (request.method == HttpMethod::Post && (request.multipart || !request.files.empty())) {
        for (auto it = request.parameters.begin(); it != request.parameters.end(); ++it) {
            out.parts.push_back({QStringLiteral("form-data; name=\"%1\"").arg(it.key()), QString(),
                                 stringValue(it.value()).toUtf8()});
        }
        for (const FilePart& file : request.files) {
            // One arg call fills both places, so a "%2" inside file.name is not mistaken for the
            // second one.
            out.parts.push_back({QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                                     .arg(file.name, file.fileName),
                                 file.mimeType, file.data});
        }
    } else if (request.method == HttpMethod::Post || request.method == HttpMethod::Put) {
        // Get and Delete reach neither branch: Task::start has already put their parameters into
        // the URL.
        out.contentType = QStringLiteral("application/x-www-form-urlencoded");
        out.body = HttpClient::formEncode(request.parameters);
    }
    return out;
}

// One request from start to completion, and the receiver of its exchange's events. It must be
// created with make_shared, because start calls shared_from_this. Before the exchange exists, or
// while an answer waits for decoding, the task ends itself through fail; in between it aborts the
// exchange and lets finished report the end.
class Task final : public HttpTask,
                   public net::ExchangeClient,
                   public std::enable_shared_from_this<Task> {
  public:
    Task(HttpRequest request, HttpClient::Success success, HttpClient::Failure failure)
        : request_(std::move(request)),
          success_(std::move(success)),
          failure_(std::move(failure)) {}

    ~Task() override {
        if (exchange_ != nullptr) exchange_->release();
    }

    void start() {
        // Counted before any check, since a refused URL also ends through fail, which lowers the
        // count again.
        ++pending();
        QString urlText = request_.url;
        if (request_.method == HttpMethod::Get || request_.method == HttpMethod::Delete) {
            urlText = HttpClient::urlWithQuery(urlText, request_.parameters);
        }
        const QUrl url(urlText, QUrl::TolerantMode);
        // Tolerant parsing accepts relative text such as "page?id=1", which has no scheme or host
        // to send to.
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
            failLater(NetworkError::kBadURL, QStringLiteral("unsupported URL"));
            return;
        }
        // The task keeps itself alive until its exchange has finished.
        self_ = shared_from_this();
        armTimeout();  // from now: waiting for the transport counts too
        // A request made while the transport is still being opened goes out once it is open.
        const std::weak_ptr<Task> weak = self_;
        // The wait does not keep the task alive by itself, and a task cancelled or timed out
        // meanwhile is not sent at all.
        net::whenTransportReady([weak, url] {
            if (const auto self = weak.lock(); self && !self->done_) self->send(url);
        });
    }

  private:
    void send(const QUrl& url) {
        // Loopback needs no network, nor the system's network information (loaded on first ask).
        if (!isLoopback(url) && Reachability::status() == Reachability::Status::NotReachable) {
            failLater(NetworkError::kNotConnectedToInternet,
                      QStringLiteral("The Internet connection appears to be offline."));
            return;
        }
        net::Engine* engine = net::transport();
        if (engine == nullptr) {
            failLater(NetworkError::kUnknown, QStringLiteral("no network transport"));
            return;
        }
        exchange_ = engine->send(exchangeFor(request_, url), *this);
    }

  public:
    void cancel() override {
        if (done_) return;
        // An exchange under way is aborted, and the failure callback then comes from its finished
        // call. Without one, or with the answer already queued for decoding, nothing is left to
        // abort, so the task fails here and the decoded result is later dropped because done_ is
        // set.
        if (exchange_ != nullptr && !answered_) {
            aborting_ = true;
            exchange_->abort();  // finishes with a cancelled exchange
        } else {
            fail(NetworkError::kCancelled, 0, QStringLiteral("cancelled"));
        }
    }

    [[nodiscard]] bool isFinished() const override { return done_; }

    // What the exchange tells.
    void downloaded(qint64 received, qint64 expected) override {
        // Each piece of data arms the time-out anew, so it limits silence and not the whole
        // transfer: with a limit of 30 seconds, a piece every 20 keeps a long download going.
        armTimeout();
        if (progress_ && !done_) progress_(received, expected);
    }

    void uploaded() override { armTimeout(); }

    void finished(const net::Answer& answer) override {
        // The end of an exchange is ignored once the task has ended by itself or an answer is
        // already waiting.
        if (done_ || answered_) return;
        // Kept for error reports, where it replaces the requested URL, from which it may differ
        // after a redirect.
        answerURL_ = answer.url.toString();
        if (request_.decode && !aborting_) {
            // The answer waits for those before it (and for its body to be decoded) off the
            // main thread; the transfer time-out no longer applies.
            answered_ = true;
            timeout_.stop();
            std::function<QVariant()> work;
            if (!refusalOf(answer)) {
                // The worker gets its own copies of the decoder and the body and touches no
                // member, because the task may end on the main thread while decoding runs.
                work = [decode = request_.decode, body = answer.body] { return decode(body); };
            }
            const std::weak_ptr<Task> weak = weak_from_this();
            inAnswerOrder(std::move(work), [weak, answer](const QVariant& decoded) {
                // A cancel during decoding leaves done_ set or the task gone, and the result is
                // then discarded.
                if (const auto self = weak.lock(); self && !self->done_)
                    self->conclude(answer, decoded);
            });
            return;
        }
        conclude(answer, QVariant());
    }

  private:
    // Why an answer goes to the failure completion (its error code and message), if it does.
    [[nodiscard]] std::optional<std::pair<int, QString>> refusalOf(
        const net::Answer& answer) const {
        const int status = answer.status;
        // The status is tested before the transport's failure, so a 404 is reported as a bad
        // response with its status even if the transport also calls it an error. Status 0 means
        // none was received and leaves the decision to the failure.
        if (status != 0 && (status < 200 || status > 299)) {
            return std::pair{NetworkError::kBadServerResponse,
                             QStringLiteral("Request failed: %1").arg(status)};
        }
        if (answer.failure != net::Failure::None) {
            return std::pair{
                errorCodeFor(answer.failure, timedOut_, answer.url),
                timedOut_ ? QStringLiteral("The request timed out.") : answer.errorString};
        }
        if (request_.acceptOnlyTextHtml) {
            // Parameters after the semicolon are cut off: "Text/HTML; charset=utf-8" is compared
            // as "Text/HTML" and accepted.
            const QString mime = answer.contentType.section(u';', 0, 0).trimmed();
            if (mime.compare(QStringLiteral("text/html"), Qt::CaseInsensitive) != 0) {
                return std::pair{
                    NetworkError::kCannotDecodeContentData,
                    QStringLiteral("Request failed: unacceptable content-type: %1").arg(mime)};
            }
        }
        return std::nullopt;
    }

    void conclude(const net::Answer& answer, const QVariant& decoded) {
        // The check that chose whether to decode is repeated here, which also covers answers that
        // skipped the queue.
        if (const auto refusal = refusalOf(answer)) {
            fail(refusal->first, answer.status, refusal->second);
            return;
        }
        // Finishing comes before the callback, so code inside it sees isFinished() true, a lowered
        // pending count, and a cancel() that does nothing.
        finish();
        if (success_) {
            success_(HttpResponse{answer.status, answer.body, answer.contentType, decoded});
        }
        release();
    }

    // Fails from the event loop, so that a completion never runs inside `send`.
    void failLater(int code, const QString& message) {
        // A refused URL gets here before start has set self_; without this the task could die with
        // the caller's handle before the timer fires, and no callback would come.
        self_ = shared_from_this();
        const std::weak_ptr<Task> weak = self_;
        QTimer::singleShot(0, [weak, code, message] {
            if (const auto self = weak.lock()) self->fail(code, 0, message);
        });
    }

    void armTimeout() {
        // After the answer is in, waiting behind other answers must not count as a slow transfer.
        if (done_ || answered_) return;
        const std::weak_ptr<Task> weak = weak_from_this();
        timeout_.start(request_.timeout, false, [weak] {
            const auto self = weak.lock();
            if (!self || self->done_) return;
            // Set before the abort, since refusalOf reads it to report a time-out instead of a
            // cancel, however soon finished is called.
            self->timedOut_ = true;
            if (self->exchange_ != nullptr) {
                self->aborting_ = true;
                self->exchange_->abort();  // finishes as timed out
            } else {
                self->fail(NetworkError::kTimedOut, 0, QStringLiteral("The request timed out."));
            }
        });
    }

    void fail(int code, int status, const QString& message) {
        // Together with the checks in finished and in the delivery from the worker, this guard
        // lets at most one callback run per task.
        if (done_) return;
        finish();
        if (failure_)
            failure_(
                HttpError{code, status, message, answerURL_.isEmpty() ? request_.url : answerURL_});
        release();
    }

    // Must run once per task, as a second call would lower the count for another one; callers test
    // done_ first.
    void finish() {
        done_ = true;
        timeout_.stop();
        --pending();
    }

    // The callbacks are cleared because they may hold the caller's handle to this task, a cycle
    // that would keep both alive.
    void release() {
        success_ = nullptr;
        failure_ = nullptr;
        progress_ = nullptr;
        self_.reset();  // may destroy this task: nothing may follow
    }

  public:
    // Open to sendWithProgress, which sets it between construction and start; empty for requests
    // sent without progress.
    DownloadProgress progress_;

  private:
    HttpRequest request_;
    HttpClient::Success success_;
    HttpClient::Failure failure_;
    // Null until the transport has accepted the request; handed back with release() in the
    // destructor and not deleted.
    net::Exchange* exchange_ = nullptr;
    QString answerURL_;  ///< where the answer came from, once one came
    Timer timeout_;
    bool timedOut_ = false;
    /// The task ends its exchange itself (a cancel, its time-out): the completion runs at once.
    bool aborting_ = false;
    bool answered_ = false;  ///< the answer waits its turn to be delivered
    bool done_ = false;
    // Set from start until release; the other closures hold weak pointers, so this is what keeps a
    // task without a handle alive.
    std::shared_ptr<Task> self_;
};

}  // namespace

QString HttpError::description() const {
    return QStringLiteral("Error Code=%1 \"%2\" URL=%3").arg(code).arg(message, url);
}

std::shared_ptr<HttpTask> HttpClient::send(const HttpRequest& request, Success success,
                                           Failure failure) {
    auto task = std::make_shared<Task>(request, std::move(success), std::move(failure));
    task->start();
    return task;
}

std::shared_ptr<HttpTask> sendWithProgress(const HttpRequest& request, DownloadProgress progress,
                                           HttpClient::Success success,
                                           HttpClient::Failure failure) {
    auto task = std::make_shared<Task>(request, std::move(success), std::move(failure));
    // Has to be in place before start, so that no report of received data can be missed.
    task->progress_ = std::move(progress);
    task->start();
    return task;
}

int HttpClient::pendingCount() {
    return pending();
}

void HttpClient::clearCookies() {
    // Without a transport the call does nothing.
    if (net::Engine* engine = net::transport()) engine->clearCookies();
}

bool HttpClient::isAddress(const QString& host) {
    const QByteArray text = host.toLatin1();
    // Sixteen bytes hold an IPv6 address, the larger of the two; only the parse result matters,
    // not the bytes.
    unsigned char address[16];
    return inet_pton(AF_INET, text.constData(), address) == 1 ||
           inet_pton(AF_INET6, text.constData(), address) == 1;
}

bool HttpClient::isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // An IPv4 address written as IPv6 (::ffff:127.0.0.1).
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

QString HttpClient::urlWithQuery(const QString& url, const Dict& parameters) {
    if (parameters.isEmpty()) return url;
    const QString query = QString::fromLatin1(formEncode(parameters));
    // A URL that already has a query is extended: "page?a=1" with b = 2 becomes "page?a=1&b=2".
    return url + (url.contains(u'?') ? u'&' : u'?') + query;
}

// Fields follow the map's key order: id = [3, 5] and q = "a b" give "id=3&id=5&q=a%20b". An empty
// array adds no field, while an empty text still adds its name and "=".
QByteArray HttpClient::formEncode(const Dict& parameters) {
    QByteArray out;
    const auto field = [&out](const QString& key, const QVariant& value) {
        if (!out.isEmpty()) out += '&';
        // Escaped text is pure ASCII, so the Latin-1 conversion loses nothing.
        out += formEscape(key).toLatin1();
        out += '=';
        out += formEscape(stringValue(value)).toLatin1();
    };
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        // An array is one field per value, all under the same name, in the array's order.
        if (it.value().typeId() == QMetaType::QVariantList ||
            it.value().typeId() == QMetaType::QStringList) {
            for (const QVariant& value : it.value().toList()) field(it.key(), value);
        } else {
            field(it.key(), it.value());
        }
    }
    return out;
}

}  // namespace foundation
