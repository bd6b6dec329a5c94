#pragma once
// The line between the HTTP client and its transport. The transport (QtNetwork and the libraries
// it brings: Kerberos, the proxy resolver) lives in a module of its own, libzovelle_net.so, built
// from platform/net/engine/, so that the loader does not map those libraries before main(). It is
// opened on a worker thread by the first request (which goes out once it is open) or right after
// the first frame. The two sides know each other only through the classes below and one C entry
// point, so the module needs no symbol of the program. The exchanges run on the module's own
// thread, where answers are read and inflated; their clients hear of them on the main thread.
// Everything here is called on the main thread, but for `Engine::prepare`.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <vector>

namespace foundation::net {

/// Bumped whenever a class below changes, so that a stale module is refused instead of misread.
inline constexpr int kInterfaceVersion = 3;
/// The module's entry point: `Engine* zovelle_network_engine(int interfaceVersion)`, null for a
/// version it was not built for.
inline constexpr char kEntryPoint[] = "zovelle_network_engine";

/// Why an exchange failed.
enum class Failure {
    None,
    HostNotFound,
    ConnectionRefused,
    RemoteHostClosed,
    Cancelled,  ///< aborted
    TimedOut,   ///< the transport's own time-out
    NotConnected,
    Other,
};

/// A part of a multipart/form-data body.
struct Part {
    QString disposition;  ///< the Content-Disposition header
    QString contentType;  ///< empty for none
    QByteArray body;
};

struct Request {
    QUrl url;
    QByteArray verb;
    QString contentType;  ///< of `body`; empty for none
    QByteArray body;
    /// When not empty, the body is these parts as multipart/form-data.
    std::vector<Part> parts;
};

struct Answer {
    int status = 0;  ///< 0 when no answer came
    QString contentType;
    QByteArray body;
    Failure failure = Failure::None;
    QString errorString;
    QUrl url;  ///< where the answer came from, after redirects
};

/// What an exchange tells its sender.
class ExchangeClient {
  public:
    /// Bytes of the answer so far and the expected total (-1 when unknown); the latest only,
    /// when more came since the main thread last heard.
    virtual void downloaded(qint64 received, qint64 expected) = 0;
    /// Bytes of the request went out (once for all that went since the main thread last heard).
    virtual void uploaded() = 0;
    /// The exchange ended; nothing more is heard from it.
    virtual void finished(const Answer& answer) = 0;

  protected:
    ~ExchangeClient() = default;
};

/// An exchange under way. Made by `Engine::send`, ended by `release` (never deleted by its user).
class Exchange {
  public:
    /// Stops the exchange: `finished` comes at once, with `Failure::Cancelled` and nothing of an
    /// answer that may have come meanwhile. Nothing of the exchange is touched after `finished`
    /// returns, so the client may release it from there.
    virtual void abort() = 0;
    /// Ends the exchange; its client hears nothing more.
    virtual void release() = 0;

  protected:
    ~Exchange() = default;
};

/// The system's view of the network (`Reachability::Status` without the override).
enum class Reach { Unknown, NotReachable, WiFi, Cellular };

class Engine {
  public:
    /// Starts the transport's thread, where the access manager is made at once (it loads its
    /// plugins as it is made), so that the first exchange finds it; called by the worker thread
    /// that opened the module, the only call that may come from another thread than the main
    /// one. Does nothing when started already.
    virtual void prepare() = 0;
    /// Starts an exchange; redirects are followed unless they lead from https to http.
    virtual Exchange* send(const Request& request, ExchangeClient& client) = 0;
    /// Forgets every cookie.
    virtual void clearCookies() = 0;
    [[nodiscard]] virtual Reach reach() = 0;
    /// Drops every exchange under way (their clients hear nothing more) and ends the transport's
    /// own threads. Called once as the program ends, while the application object still exists;
    /// nothing is sent afterwards.
    virtual void shutdown() = 0;

  protected:
    ~Engine() = default;
};

}  // namespace foundation::net
