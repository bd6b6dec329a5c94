// The network module: QtNetwork behind the classes of platform/foundation/NetworkEngine.h. The
// access manager lives on a thread of its own, the transport's: answers are read, inflated and
// gathered there, and the main thread hears of an exchange only through calls posted to it, its
// progress (one call waiting at a time) and its whole answer.

#include "platform/foundation/NetworkEngine.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <array>
#include <functional>
#include <memory>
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

// An exchange as both threads see it.
struct Link {
    // Main thread only.
    ExchangeClient* client = nullptr;  ///< null once the client heard the end, or let go
    QUrl url;                          ///< where it was sent

    // The transport's thread only.
    QNetworkReply* reply = nullptr;  ///< null before it went out and once it ended
    std::array<QMetaObject::Connection, 3> connections;

    // Progress on its way to the main thread.
    std::mutex mutex;
    qint64 received = 0;
    qint64 expected = -1;
    bool downloadPosted = false;
    bool uploadPosted = false;
};

// Runs `call` on the main thread at its next turn.
void onMainThread(std::function<void()> call) {
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

QNetworkReply* sendOn(QNetworkAccessManager& manager, const Request& request) {
    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);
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
        QNetworkReply* reply = manager.post(req, multipart);
        multipart->setParent(reply);
        return reply;
    }
    if (!request.contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    return request.body.isEmpty() && request.contentType.isEmpty()
               ? manager.sendCustomRequest(req, request.verb)
               : manager.sendCustomRequest(req, request.verb, request.body);
}

Answer answerOf(QNetworkReply& reply) {
    Answer answer;
    answer.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    if (reply.isOpen()) answer.body = reply.readAll();
    answer.failure = failureOf(reply.error());
    if (answer.failure != Failure::None) answer.errorString = reply.errorString();
    answer.url = reply.url();
    return answer;
}

// The transport's thread and its access manager. The manager is made, used and deleted on that
// thread; the rest is held under a lock, since the thread may be started from the worker that
// opened the module while the main thread sends.
class Transport {
  public:
    /// Starts the thread (once), where the manager is made at once.
    void start() {
        const std::lock_guard lock(mutex_);
        if (!ended_) (void)homeLocked();
    }

    /// Runs `work` with the manager on the transport's thread, after the work handed over
    /// before it; nothing once the transport has ended.
    void run(std::function<void(QNetworkAccessManager&)> work) {
        const std::lock_guard lock(mutex_);
        if (ended_) return;
        QMetaObject::invokeMethod(
            homeLocked(), [this, work = std::move(work)] { work(manager()); },
            Qt::QueuedConnection);
    }

    /// Deletes the manager (its replies and its own HTTP thread with it) on the transport's
    /// thread after the work handed over before, and ends that thread. Main thread.
    void end() {
        QThread* thread = nullptr;
        QObject* home = nullptr;
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
            thread = std::exchange(thread_, nullptr);
            home = std::exchange(home_, nullptr);
        }
        if (thread == nullptr) return;
        QMetaObject::invokeMethod(
            home,
            [this] {
                delete std::exchange(manager_, nullptr);
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
        thread->wait();
        delete home;  // its thread has ended: nothing of it runs any more
        delete thread;
    }

  private:
    // The object through which work reaches the thread.
    QObject* homeLocked() {
        if (home_ != nullptr) return home_;
        thread_ = new QThread();
        thread_->setObjectName(QStringLiteral("transport"));
        home_ = new QObject();
        home_->moveToThread(thread_);
        // Whichever thread starts it, the thread object belongs to the main thread that ends it.
        if (const QCoreApplication* application = QCoreApplication::instance();
            application != nullptr && thread_->thread() != application->thread()) {
            thread_->moveToThread(application->thread());
        }
        thread_->start();
        // The manager loads its plugins as it is made: done now, before the first exchange.
        QMetaObject::invokeMethod(
            home_, [this] { (void)manager(); }, Qt::QueuedConnection);
        return home_;
    }

    // The transport's thread only.
    QNetworkAccessManager& manager() {
        if (manager_ == nullptr) {
            manager_ = new QNetworkAccessManager();
            manager_->setAutoDeleteReplies(false);
        }
        return *manager_;
    }

    std::mutex mutex_;
    QThread* thread_ = nullptr;
    QObject* home_ = nullptr;  ///< lives on `thread_`
    bool ended_ = false;
    QNetworkAccessManager* manager_ = nullptr;  ///< the transport's thread only
};

class NetworkEngine;

class LinkedExchange final : public Exchange {
  public:
    LinkedExchange(NetworkEngine& engine, std::shared_ptr<Link> link)
        : engine_(engine), link_(std::move(link)) {}

    void abort() override;
    void release() override;

  private:
    ~LinkedExchange() = default;

    NetworkEngine& engine_;
    std::shared_ptr<Link> link_;
};

class NetworkEngine final : public Engine {
  public:
    void prepare() override { transport_.start(); }

    Exchange* send(const Request& request, ExchangeClient& client) override {
        auto link = std::make_shared<Link>();
        link->client = &client;
        link->url = request.url;
        transport_.run([this, link, request](QNetworkAccessManager& manager) {
            start(manager, link, request);
        });
        return new LinkedExchange(*this, link);
    }

    void clearCookies() override {
        transport_.run(
            [](QNetworkAccessManager& manager) { manager.setCookieJar(new QNetworkCookieJar()); });
    }

    // The transport's threads would otherwise still run, with replies under way, while the
    // process takes Qt down around them.
    void shutdown() override {
        ended_ = true;
        transport_.end();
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

    /// Stops the exchange's reply, if it is still under way, on the transport's thread; its
    /// client hears nothing more of it. Main thread.
    void drop(const std::shared_ptr<Link>& link) {
        link->client = nullptr;
        transport_.run([link](QNetworkAccessManager&) {
            QNetworkReply* reply = std::exchange(link->reply, nullptr);
            if (reply == nullptr) return;
            // Only our own connections: the access manager's and the reply's own stay.
            for (const QMetaObject::Connection& connection : link->connections)
                QObject::disconnect(connection);
            if (!reply->isFinished()) reply->abort();
            reply->deleteLater();
        });
    }

  private:
    // The transport's thread: the exchange goes out, and what it hears goes to the main thread.
    void start(QNetworkAccessManager& manager, const std::shared_ptr<Link>& link,
               const Request& request) {
        QNetworkReply* reply = sendOn(manager, request);
        link->reply = reply;
        link->connections[0] =
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                             [this, link](qint64 received, qint64 expected) {
                                 const std::lock_guard lock(link->mutex);
                                 link->received = received;
                                 link->expected = expected;
                                 if (!std::exchange(link->downloadPosted, true))
                                     onMainThread([this, link] { downloaded(*link); });
                             });
        link->connections[1] = QObject::connect(
            reply, &QNetworkReply::uploadProgress, reply, [this, link](qint64, qint64) {
                const std::lock_guard lock(link->mutex);
                if (!std::exchange(link->uploadPosted, true))
                    onMainThread([this, link] { uploaded(*link); });
            });
        link->connections[2] = QObject::connect(reply, &QNetworkReply::finished, reply,
                                                [this, link] { finished(link); });
    }

    void finished(const std::shared_ptr<Link>& link) {
        QNetworkReply* reply = std::exchange(link->reply, nullptr);
        if (reply == nullptr) return;
        for (const QMetaObject::Connection& connection : link->connections)
            QObject::disconnect(connection);
        Answer answer = answerOf(*reply);
        reply->deleteLater();
        onMainThread([this, link, answer = std::move(answer)] {
            if (ended_) return;
            if (ExchangeClient* client = std::exchange(link->client, nullptr))
                client->finished(answer);  // may release the exchange
        });
    }

    // The main thread's side of the progress.
    void downloaded(Link& link) {
        qint64 received = 0;
        qint64 expected = -1;
        {
            const std::lock_guard lock(link.mutex);
            link.downloadPosted = false;
            received = link.received;
            expected = link.expected;
        }
        if (!ended_ && link.client != nullptr) link.client->downloaded(received, expected);
    }

    void uploaded(Link& link) {
        {
            const std::lock_guard lock(link.mutex);
            link.uploadPosted = false;
        }
        if (!ended_ && link.client != nullptr) link.client->uploaded();
    }

    Transport transport_;
    bool ended_ = false;  ///< main thread only
};

void LinkedExchange::abort() {
    ExchangeClient* client = link_->client;
    if (client == nullptr) return;
    engine_.drop(link_);
    Answer answer;
    answer.failure = Failure::Cancelled;
    answer.errorString = QStringLiteral("Operation canceled");
    answer.url = link_->url;
    client->finished(answer);  // may release this: nothing may follow
}

void LinkedExchange::release() {
    engine_.drop(link_);
    delete this;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) Engine* zovelle_network_engine(
    int interfaceVersion) {
    if (interfaceVersion != kInterfaceVersion) return nullptr;
    static NetworkEngine engine;
    return &engine;
}
