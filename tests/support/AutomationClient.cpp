/*
 * Drives a running client over its HTTP automation interface and reads back what it shows. The
 * action methods put their arguments into a small JSON object and go through post(), the queries
 * go through get(), and both hand the answer to resultOf(). The static find functions work on a
 * tree already fetched, so they see the screen as it was at that moment; after an action, fetch
 * the tree again.
 */
#include "tests/support/AutomationClient.h"

#include <httplib.h>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRectF>

namespace testing_support {

namespace {

/// Long enough for the slowest action the interface takes (a long swipe or idle wait).
constexpr time_t kReadTimeoutSeconds = 330;

// When no answer came at all, the result stays as constructed, with no status or body taken over.
AutomationClient::Result resultOf(const httplib::Result& answer) {
    AutomationClient::Result result;
    if (!answer) return result;
    result.status = answer->status;
    result.body = QByteArray::fromStdString(answer->body);
    return result;
}

}  // namespace

QJsonObject AutomationClient::Result::json() const {
    // A body that is not a JSON object gives an empty object, so lookups on it yield defaults and
    // do not fail.
    return QJsonDocument::fromJson(body).object();
}

QString AutomationClient::Result::error() const {
    return json().value("error").toString();
}

// Nothing is connected here; a client that is not listening shows up only at the first request.
AutomationClient::AutomationClient(int port, std::string host)
    : host_(std::move(host)), port_(port) {}

AutomationClient::Result AutomationClient::get(const std::string& path) const {
    // A new connection object per request keeps this method const and leaves no state between
    // calls.
    httplib::Client client(host_, port_);
    client.set_read_timeout(kReadTimeoutSeconds);
    return resultOf(client.Get(path));
}

AutomationClient::Result AutomationClient::post(const std::string& path,
                                                const QJsonObject& body) const {
    httplib::Client client(host_, port_);
    // Needed here as well as in get(), since the answer to a long swipe comes late.
    client.set_read_timeout(kReadTimeoutSeconds);
    return resultOf(client.Post(path,
                                QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                                "application/json"));
}

QJsonObject AutomationClient::tree() const {
    return get("/tree").json();
}

AutomationClient::Result AutomationClient::tap(double x, double y) const {
    // The three tap methods share one path; the keys in the body tell whether a point, a text or
    // an id is meant.
    return post("/tap", {{"x", x}, {"y", y}});
}

AutomationClient::Result AutomationClient::tapText(const QString& text) const {
    return post("/tap", {{"text", text}});
}

AutomationClient::Result AutomationClient::tapId(const QString& id) const {
    return post("/tap", {{"id", id}});
}

AutomationClient::Result AutomationClient::swipe(const QPointF& from, const QPointF& to,
                                                 double seconds) const {
    // Points travel as arrays of two numbers, x first.
    return post("/swipe", {{"from", QJsonArray{from.x(), from.y()}},
                           {"to", QJsonArray{to.x(), to.y()}},
                           {"seconds", seconds}});
}

AutomationClient::Result AutomationClient::type(const QString& text) const {
    return post("/type", {{"text", text}});
}

AutomationClient::Result AutomationClient::shake() const {
    // Sends an empty JSON object, not an empty body.
    return post("/shake", {});
}

AutomationClient::Result AutomationClient::lifecycle(const QString& event) const {
    return post("/lifecycle", {{"event", event}});
}

AutomationClient::Result AutomationClient::openURL(const QString& url) const {
    return post("/open-url", {{"url", url}});
}

AutomationClient::Result AutomationClient::push(const QJsonObject& payload,
                                                const QString& state) const {
    return post("/push", {{"payload", payload}, {"state", state}});
}

QJsonObject AutomationClient::defaults() const {
    return get("/defaults").json();
}

QByteArray AutomationClient::screenshot() const {
    const Result result = get("/screenshot");
    // An error answer may have a body too; it is dropped here so that it is not taken for image
    // data.
    return result.ok() ? result.body : QByteArray();
}

bool AutomationClient::waitIdle(double timeout) const {
    // The timeout is waited out by the client, so it must stay below kReadTimeoutSeconds, or the
    // request gives up first. A timeout of 5 is sent as 5.000000.
    const QJsonObject answer = get("/idle?timeout=" + std::to_string(timeout)).json();
    if (answer.value("idle").toBool()) return true;
    // The test only sees false: leave the reason where its output shows it.
    qWarning().noquote() << "the client did not become idle:"
                         << answer.value("busy").toString(QStringLiteral("no answer"));
    return false;
}

std::optional<QJsonObject> AutomationClient::findNode(const QJsonObject& tree,
                                                      const NodeTest& test) {
    // Depth first, parent before children, so of several matches the first in tree order wins. A
    // node without children ends the descent, as the missing array reads as empty.
    if (test(tree)) return tree;
    for (const QJsonValue& child : tree.value("children").toArray()) {
        if (auto found = findNode(child.toObject(), test)) return found;
    }
    return std::nullopt;
}

std::optional<QJsonObject> AutomationClient::findByText(const QJsonObject& tree,
                                                        const QString& text) {
    // A node without a text reads as an empty string, so searching for an empty text matches such
    // nodes too.
    return findNode(tree,
                    [&](const QJsonObject& node) { return node.value("text").toString() == text; });
}

std::optional<QJsonObject> AutomationClient::findByClass(const QJsonObject& tree,
                                                         const QString& className) {
    return findNode(
        tree, [&](const QJsonObject& node) { return node.value("class").toString() == className; });
}

std::optional<QJsonObject> AutomationClient::findById(const QJsonObject& tree, const QString& id) {
    return findNode(tree,
                    [&](const QJsonObject& node) { return node.value("id").toString() == id; });
}

QRectF AutomationClient::frameOf(const QJsonObject& node) {
    const QJsonArray f = node.value("frame").toArray();
    // A missing or incomplete frame gives a null rectangle, which callers can tell by its zero
    // size.
    if (f.size() != 4) return {};
    return {f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble()};
}

}  // namespace testing_support
