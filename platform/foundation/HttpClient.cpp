#include "platform/foundation/HttpClient.h"

#include "platform/foundation/HttpProgress.h"

#include "platform/foundation/Escaping.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/RunLoop.h"

#include <QHostAddress>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace foundation {

namespace {

int& pending() {
    static int count = 0;
    return count;
}

bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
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

// Maps a failed reply to the phone platform's URL error codes.
int errorCodeFor(QNetworkReply::NetworkError error, bool ourTimeoutFired, const QUrl& url) {
    if (ourTimeoutFired) return NetworkError::kTimedOut;
    if (!isLoopback(url) && Reachability::status() == Reachability::Status::NotReachable) {
        return NetworkError::kNotConnectedToInternet;
    }
    switch (error) {
        case QNetworkReply::HostNotFoundError:
            return NetworkError::kCannotFindHost;
        case QNetworkReply::ConnectionRefusedError:
            return NetworkError::kCannotConnectToHost;
        case QNetworkReply::RemoteHostClosedError:
            return NetworkError::kNetworkConnectionLost;
        case QNetworkReply::OperationCanceledError:
            return NetworkError::kCancelled;
        case QNetworkReply::TimeoutError:
            return NetworkError::kTimedOut;
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return NetworkError::kNotConnectedToInternet;
        default:
            return NetworkError::kUnknown;
    }
}

class Task final : public HttpTask, public std::enable_shared_from_this<Task> {
  public:
    Task(HttpRequest request, HttpClient::Success success, HttpClient::Failure failure)
        : request_(std::move(request)),
          success_(std::move(success)),
          failure_(std::move(failure)) {}

    ~Task() override {
        if (reply_) reply_->deleteLater();
    }

    void start() {
        ++pending();
        QString urlText = request_.url;
        const bool multipart = request_.method == HttpMethod::Post && !request_.files.empty();
        if (request_.method == HttpMethod::Get || request_.method == HttpMethod::Delete) {
            urlText = HttpClient::urlWithQuery(urlText, request_.parameters);
        }
        const QUrl url(urlText, QUrl::TolerantMode);
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
            failLater(NetworkError::kBadURL, QStringLiteral("unsupported URL"));
            return;
        }
        // Loopback needs no network, nor the system's network information (loaded on first ask).
        if (!isLoopback(url) && Reachability::status() == Reachability::Status::NotReachable) {
            failLater(NetworkError::kNotConnectedToInternet,
                      QStringLiteral("The Internet connection appears to be offline."));
            return;
        }
        QNetworkRequest req(url);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkAccessManager& nam = HttpClient::manager();
        const QByteArray verb = methodVerb(request_.method);
        if (multipart) {
            auto* parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            for (auto it = request_.parameters.begin(); it != request_.parameters.end(); ++it) {
                QHttpPart part;
                part.setHeader(QNetworkRequest::ContentDispositionHeader,
                               QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
                part.setBody(stringValue(it.value()).toUtf8());
                parts->append(part);
            }
            for (const FilePart& file : request_.files) {
                QHttpPart part;
                part.setHeader(QNetworkRequest::ContentDispositionHeader,
                               QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                                   .arg(file.name, file.fileName));
                part.setHeader(QNetworkRequest::ContentTypeHeader, file.mimeType);
                part.setBody(file.data);
                parts->append(part);
            }
            reply_ = nam.post(req, parts);
            parts->setParent(reply_);
        } else if (request_.method == HttpMethod::Post || request_.method == HttpMethod::Put) {
            req.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
            reply_ = nam.sendCustomRequest(req, verb, HttpClient::formEncode(request_.parameters));
        } else {
            reply_ = nam.sendCustomRequest(req, verb);
        }
        const std::weak_ptr<Task> weak = shared_from_this();
        armTimeout();
        QObject::connect(reply_, &QNetworkReply::downloadProgress, reply_,
                         [weak](qint64 received, qint64 expected) {
                             const auto self = weak.lock();
                             if (!self) return;
                             self->armTimeout();
                             if (self->progress_ && !self->done_)
                                 self->progress_(received, expected);
                         });
        QObject::connect(reply_, &QNetworkReply::uploadProgress, reply_, [weak](qint64, qint64) {
            if (const auto self = weak.lock()) self->armTimeout();
        });
        // The task keeps itself alive until its reply has finished.
        self_ = shared_from_this();
        QObject::connect(reply_, &QNetworkReply::finished, reply_, [weak] {
            if (const auto self = weak.lock()) self->finished();
        });
    }

    void cancel() override {
        if (done_) return;
        if (reply_) {
            reply_->abort();  // runs finished() with OperationCanceledError
        } else {
            fail(NetworkError::kCancelled, 0, QStringLiteral("cancelled"));
        }
    }

    [[nodiscard]] bool isFinished() const override { return done_; }

  private:
    // Fails from the event loop, so that a completion never runs inside `send`.
    void failLater(int code, const QString& message) {
        self_ = shared_from_this();
        const std::weak_ptr<Task> weak = self_;
        QMetaObject::invokeMethod(
            &HttpClient::manager(),
            [weak, code, message] {
                if (const auto self = weak.lock()) self->fail(code, 0, message);
            },
            Qt::QueuedConnection);
    }

    void armTimeout() {
        if (done_) return;
        const std::weak_ptr<Task> weak = weak_from_this();
        timeout_.start(request_.timeout, false, [weak] {
            const auto self = weak.lock();
            if (!self || self->done_ || !self->reply_) return;
            self->timedOut_ = true;
            self->reply_->abort();
        });
    }

    void finished() {
        if (done_) return;
        QNetworkReply* reply = reply_;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        const QNetworkReply::NetworkError error = reply->error();
        QByteArray body;
        if (reply->isOpen()) body = reply->readAll();
        if (status != 0 && (status < 200 || status > 299)) {
            fail(NetworkError::kBadServerResponse, status,
                 QStringLiteral("Request failed: %1").arg(status));
            return;
        }
        if (error != QNetworkReply::NoError) {
            fail(errorCodeFor(error, timedOut_, reply->url()), status,
                 timedOut_ ? QStringLiteral("The request timed out.") : reply->errorString());
            return;
        }
        if (request_.acceptOnlyTextHtml) {
            const QString mime = contentType.section(u';', 0, 0).trimmed();
            if (mime.compare(QStringLiteral("text/html"), Qt::CaseInsensitive) != 0) {
                fail(NetworkError::kCannotDecodeContentData, status,
                     QStringLiteral("Request failed: unacceptable content-type: %1").arg(mime));
                return;
            }
        }
        finish();
        if (success_) success_(HttpResponse{status, body, contentType});
        release();
    }

    void fail(int code, int status, const QString& message) {
        if (done_) return;
        finish();
        if (failure_)
            failure_(
                HttpError{code, status, message, reply_ ? reply_->url().toString() : request_.url});
        release();
    }

    void finish() {
        done_ = true;
        timeout_.stop();
        --pending();
    }

    void release() {
        success_ = nullptr;
        failure_ = nullptr;
        progress_ = nullptr;
        self_.reset();  // may destroy this task: nothing may follow
    }

  public:
    DownloadProgress progress_;

  private:
    HttpRequest request_;
    HttpClient::Success success_;
    HttpClient::Failure failure_;
    QPointer<QNetworkReply> reply_;
    Timer timeout_;
    bool timedOut_ = false;
    bool done_ = false;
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
    task->progress_ = std::move(progress);
    task->start();
    return task;
}

int HttpClient::pendingCount() {
    return pending();
}

void HttpClient::clearCookies() {
    manager().setCookieJar(new QNetworkCookieJar());
}

QString HttpClient::urlWithQuery(const QString& url, const Dict& parameters) {
    if (parameters.isEmpty()) return url;
    const QString query = QString::fromLatin1(formEncode(parameters));
    return url + (url.contains(u'?') ? u'&' : u'?') + query;
}

QByteArray HttpClient::formEncode(const Dict& parameters) {
    QByteArray out;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (!out.isEmpty()) out += '&';
        out += formEscape(it.key()).toLatin1();
        out += '=';
        out += formEscape(stringValue(it.value())).toLatin1();
    }
    return out;
}

QNetworkAccessManager& HttpClient::manager() {
    static QNetworkAccessManager* nam = [] {
        auto* m = new QNetworkAccessManager();
        m->setAutoDeleteReplies(false);
        return m;
    }();
    return *nam;
}

}  // namespace foundation
