// The network module: QtNetwork behind the classes of platform/foundation/NetworkEngine.h.

#include "platform/foundation/NetworkEngine.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <array>
#include <mutex>
#include <utility>

namespace {

using namespace foundation::net;

Failure failureOf(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::NoError:
            return Failure::None;
        case QNetworkReply::HostNotFoundError:
            return Failure::HostNotFound;
        case QNetworkReply::ConnectionRefusedError:
            return Failure::ConnectionRefused;
        case QNetworkReply::RemoteHostClosedError:
            return Failure::RemoteHostClosed;
        case QNetworkReply::OperationCanceledError:
            return Failure::Cancelled;
        case QNetworkReply::TimeoutError:
            return Failure::TimedOut;
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return Failure::NotConnected;
        default:
            return Failure::Other;
    }
}

class ReplyExchange final : public Exchange {
  public:
    ReplyExchange(QNetworkReply* reply, ExchangeClient& client) : reply_(reply), client_(&client) {
        connections_[0] = QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                                           [this](qint64 received, qint64 expected) {
                                               if (client_ != nullptr)
                                                   client_->downloaded(received, expected);
                                           });
        connections_[1] =
            QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [this](qint64, qint64) {
                if (client_ != nullptr) client_->uploaded();
            });
        connections_[2] =
            QObject::connect(reply, &QNetworkReply::finished, reply, [this] { finished(); });
    }

    void abort() override {
        if (reply_) reply_->abort();  // emits finished: this may be released meanwhile
    }

    void release() override {
        client_ = nullptr;
        // Only our own connections: the access manager's and the reply's own stay.
        for (const QMetaObject::Connection& connection : connections_)
            QObject::disconnect(connection);
        if (reply_) reply_->deleteLater();
        delete this;
    }

  private:
    ~ReplyExchange() = default;

    void finished() {
        ExchangeClient* client = std::exchange(client_, nullptr);
        if (client == nullptr || !reply_) return;
        QNetworkReply* reply = reply_;
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        if (reply->isOpen()) answer.body = reply->readAll();
        answer.failure = failureOf(reply->error());
        if (answer.failure != Failure::None) answer.errorString = reply->errorString();
        answer.url = reply->url();
        client->finished(answer);  // may release this: nothing may follow
    }

    QPointer<QNetworkReply> reply_;
    ExchangeClient* client_;
    std::array<QMetaObject::Connection, 3> connections_;
};

class NetworkEngine final : public Engine {
  public:
    void prepare() override {
        const std::lock_guard lock(managerMutex());
        if (!shutDown()) (void)managerLocked();
    }

    Exchange* send(const Request& request, ExchangeClient& client) override {
        QNetworkRequest req(request.url);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = nullptr;
        if (!request.parts.empty()) {
            auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            for (const Part& part : request.parts) {
                QHttpPart http;
                http.setHeader(QNetworkRequest::ContentDispositionHeader, part.disposition);
                if (!part.contentType.isEmpty())
                    http.setHeader(QNetworkRequest::ContentTypeHeader, part.contentType);
                http.setBody(part.body);
                multipart->append(http);
            }
            reply = manager().post(req, multipart);
            multipart->setParent(reply);
        } else {
            if (!request.contentType.isEmpty())
                req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
            reply = request.body.isEmpty() && request.contentType.isEmpty()
                        ? manager().sendCustomRequest(req, request.verb)
                        : manager().sendCustomRequest(req, request.verb, request.body);
        }
        return new ReplyExchange(reply, client);
    }

    void clearCookies() override { manager().setCookieJar(new QNetworkCookieJar()); }

    // The access manager's HTTP thread would otherwise still run, with replies under way, while
    // the process takes Qt down around it.
    void shutdown() override {
        const std::lock_guard lock(managerMutex());
        shutDown() = true;
        delete std::exchange(managerSlot(), nullptr);  // its replies and its thread with it
    }

    Reach reach() override {
        static bool tried = false;
        if (!tried) {
            tried = true;
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        }
        const QNetworkInformation* info = QNetworkInformation::instance();
        if (info == nullptr) return Reach::Unknown;
        switch (info->reachability()) {
            case QNetworkInformation::Reachability::Disconnected:
                return Reach::NotReachable;
            case QNetworkInformation::Reachability::Unknown:
                return Reach::Unknown;
            default:
                break;
        }
        return info->transportMedium() == QNetworkInformation::TransportMedium::Cellular
                   ? Reach::Cellular
                   : Reach::WiFi;
    }

  private:
    // Made on first use; lives until the transport is shut down.
    static QNetworkAccessManager*& managerSlot() {
        static QNetworkAccessManager* nam = nullptr;
        return nam;
    }

    static bool& shutDown() {
        static bool value = false;
        return value;
    }

    // Held while the manager is made or dropped: it may be made on the opening worker while the
    // main thread asks for it.
    static std::mutex& managerMutex() {
        static std::mutex mutex;
        return mutex;
    }

    // The manager lives on the main thread, whichever thread made it.
    static QNetworkAccessManager& manager() {
        const std::lock_guard lock(managerMutex());
        return managerLocked();
    }

    static QNetworkAccessManager& managerLocked() {
        QNetworkAccessManager*& nam = managerSlot();
        if (nam == nullptr) {
            nam = new QNetworkAccessManager();
            nam->setAutoDeleteReplies(false);
            if (const QCoreApplication* application = QCoreApplication::instance();
                application != nullptr && nam->thread() != application->thread()) {
                nam->moveToThread(application->thread());
            }
        }
        return *nam;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) Engine* zovelle_network_engine(
    int interfaceVersion) {
    if (interfaceVersion != kInterfaceVersion) return nullptr;
    static NetworkEngine engine;
    return &engine;
}
