#pragma once
// A client of the automation interface for end-to-end tests: each call sends one request to
// the client under test and returns its answer. Calls block, so a test that runs the server in
// its own process must make them from another thread while the main thread processes events.

#include <QByteArray>
#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace testing_support {

class AutomationClient {
  public:
    /// What the interface answered: the HTTP status (0 when no answer came) and the body.
    struct Result {
        int status = 0;
        QByteArray body;
        [[nodiscard]] bool ok() const { return status == 200; }
        /// The body as a JSON object (empty when it is not one).
        [[nodiscard]] QJsonObject json() const;
        /// The "error" text of a failure.
        [[nodiscard]] QString error() const;
    };

    explicit AutomationClient(int port, std::string host = "127.0.0.1");

    /// The screen's view tree (an empty object when the request failed).
    [[nodiscard]] QJsonObject tree() const;
    Result tap(double x, double y) const;
    Result tapText(const QString& text) const;
    Result tapId(const QString& id) const;
    Result swipe(const QPointF& from, const QPointF& to, double seconds = 0.3) const;
    Result type(const QString& text) const;
    Result shake() const;
    /// `event` is "background" or "foreground".
    Result lifecycle(const QString& event) const;
    Result openURL(const QString& url) const;
    /// `state` is "active", "inactive" or "background".
    Result push(const QJsonObject& payload, const QString& state = QStringLiteral("active")) const;
    [[nodiscard]] QJsonObject defaults() const;
    /// The screen as PNG bytes (empty when the request failed).
    [[nodiscard]] QByteArray screenshot() const;
    /// Waits until the client is idle, at most `timeout` seconds; whether it became idle.
    [[nodiscard]] bool waitIdle(double timeout = 10.0) const;

    /// Any request, for paths and bodies the calls above do not cover.
    Result get(const std::string& path) const;
    Result post(const std::string& path, const QJsonObject& body) const;

    // Looking things up in a tree ------------------------------------------------------------
    using NodeTest = std::function<bool(const QJsonObject&)>;
    /// The first node, depth first, that passes the test.
    [[nodiscard]] static std::optional<QJsonObject> findNode(const QJsonObject& tree,
                                                             const NodeTest& test);
    [[nodiscard]] static std::optional<QJsonObject> findByText(const QJsonObject& tree,
                                                               const QString& text);
    [[nodiscard]] static std::optional<QJsonObject> findByClass(const QJsonObject& tree,
                                                                const QString& className);
    [[nodiscard]] static std::optional<QJsonObject> findById(const QJsonObject& tree,
                                                             const QString& id);
    /// A node's frame as a rectangle.
    [[nodiscard]] static QRectF frameOf(const QJsonObject& node);

  private:
    std::string host_;
    int port_;
};

}  // namespace testing_support
