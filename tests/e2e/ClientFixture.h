#pragma once
// The fixture of the end-to-end tests: a content server and a client of the test's own, the
// client on a data folder of its own, and helpers that read the automation tree.

#include "tests/e2e/ServerSuite.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

using testing_support::AutomationClient;

inline const QString kPassword = QStringLiteral("zovelle123");
inline const QString kUserWithUnread = QStringLiteral("13800000001");
inline const QString kUserWithoutUnread = QStringLiteral("13800000002");

inline QJsonArray texts(std::initializer_list<const char*> items) {
    QJsonArray array;
    for (const char* item : items) array.append(QString::fromUtf8(item));
    return array;
}

inline const QJsonArray kTabTitles = texts({"新闻", "看电视", "直播", "爆料", "我的"});
inline const QJsonArray kChannels =
    texts({"体育", "娱乐", "时政", "影像力", "无人机", "大V", "专栏", "活动"});

// JSON as text, for readable expectations.
inline std::string str(const QJsonValue& value) {
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// Where the location stand-in puts the device; it answers at once, so that the client's first
// idle moment comes after the answer.
inline QJsonObject locatedIn(const QString& city) {
    return {{"location",
             QJsonObject{{"city", city}, {"province", QStringLiteral("山东省")}, {"delay", 0}}}};
}

inline bool isShown(const QJsonObject& node) {
    return !node.value("hidden").toBool() && node.value("alpha").toDouble(1) > 0.01;
}

// The controllers whose root views are shown, back to front.
inline QStringList shownControllers(const QJsonObject& node) {
    QStringList controllers;
    if (node.contains("hidden") && !isShown(node)) return controllers;
    const QString controller = node.value("controller").toString();
    if (!controller.isEmpty()) controllers << controller;
    for (const QJsonValue& child : node.value("children").toArray())
        controllers << shownControllers(child.toObject());
    return controllers;
}

// The first text in a subtree, depth first.
inline QString firstText(const QJsonObject& node) {
    if (const QString text = node.value("text").toString(); !text.isEmpty()) return text;
    for (const QJsonValue& child : node.value("children").toArray()) {
        if (QString text = firstText(child.toObject()); !text.isEmpty()) return text;
    }
    return {};
}

inline void collect(const QJsonObject& node, const QString& className,
                    std::vector<QJsonObject>& found) {
    if (node.value("class").toString() == className) found.push_back(node);
    for (const QJsonValue& child : node.value("children").toArray())
        collect(child.toObject(), className, found);
}

namespace {

// Table cases print as their names (the cases are in the tests' unnamed namespaces too).
template <typename Case>
auto operator<<(std::ostream& os, const Case& item) -> decltype(os << item.name) {
    return os << item.name;
}

// A name for a table case, as GoogleTest accepts it.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

}  // namespace

class ClientEndToEnd : public ServerSuite {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(dataDir()));
    }

    [[nodiscard]] QString dataDir() const { return dir_.filePath(QStringLiteral("client")); }

    /// Starts a client on the test's data folder with the settings changed by `settings`, on a
    /// screen of `screen` points ("375x667"; empty: the client's own), and waits until it is
    /// quiet and the launch advertisement has gone.
    void startClient(const QJsonObject& settings = locatedIn(QStringLiteral("济南市")),
                     const QString& screen = {}) {
        ASSERT_NO_FATAL_FAILURE(makeClient(settings));
        client_->setScreen(screen);
        const auto problem = client_->start();
        ASSERT_FALSE(problem.has_value()) << problem->toStdString();
        ASSERT_NO_FATAL_FAILURE(waitForTheLaunch());
    }

    /// Waits until the started client is idle and its launch has ended (`launchEnded`).
    void waitForTheLaunch() {
        ASSERT_TRUE(ui().waitIdle(30)) << client_->log().toStdString();
        ASSERT_TRUE(eventually([&] { return launchEnded(ui().tree()); }, 30))
            << "the launch advertisement did not go\n"
            << client_->log().toStdString();
    }

    /// Stops the running client and makes (without starting) the next one, with those settings.
    void makeClient(const QJsonObject& settings = locatedIn(QStringLiteral("济南市"))) {
        if (client_) client_->stop();
        const QString file = dir_.filePath(QStringLiteral("zovelle.json"));
        ASSERT_TRUE(writeSettingsFile(file, settings));
        client_ = std::make_unique<ClientProcess>(file, dataDir());
    }

    void stopClient() { client_->stop(); }

    /// A first start and stop, then `edit` changes the stored defaults it left.
    void afterFirstStart(const std::function<void(QJsonObject&)>& edit) {
        ASSERT_NO_FATAL_FAILURE(startClient());
        stopClient();
        QJsonObject defaults = readDefaultsFile(dataDir());
        ASSERT_TRUE(defaults.value("firstStart").toBool());
        edit(defaults);
        ASSERT_TRUE(writeDefaultsFile(dataDir(), defaults));
    }

    /// Logs a sample user in at the content server; gives the user record with its session.
    [[nodiscard]] QJsonObject logIn(const QString& phone) const {
        httplib::Client http("127.0.0.1", serverPort_);
        const auto answer =
            http.Post("/v2/user/login", httplib::Params{{"phone", phone.toStdString()},
                                                        {"password", kPassword.toStdString()},
                                                        {"pushkey", ""}});
        if (!answer) return {};
        const QJsonObject envelope =
            QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object();
        return envelope.value("data").toObject();
    }

    /// A first start, then a later one as the user `phone` (logged out when empty), with the
    /// settings and screen of `startClient`.
    void startAs(const QString& phone,
                 const QJsonObject& settings = locatedIn(QStringLiteral("济南市")),
                 const QString& screen = {}) {
        if (phone.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(startClient(settings, screen));
            return;
        }
        const QJsonObject user = logIn(phone);
        ASSERT_FALSE(user.value("hash").toString().isEmpty()) << "login of " << phone.toStdString();
        ASSERT_NO_FATAL_FAILURE(
            afterFirstStart([&](QJsonObject& defaults) { defaults.insert("UserInfo", user); }));
        ASSERT_NO_FATAL_FAILURE(startClient(settings, screen));
    }

    // The content server's side --------------------------------------------------------------

    /// Has the content server make its programme media now. It makes them on their first
    /// request, which on a busy machine can take longer than a player waits for an answer: a
    /// test that plays them asks first.
    void makeServerMedia() const {
        httplib::Client http("127.0.0.1", serverPort_);
        http.set_read_timeout(std::chrono::seconds(120));
        const auto answer = http.Get("/media/vod/index.m3u8");
        ASSERT_TRUE(answer && answer->status == 200) << "the content server made no media";
    }

    /// Turns the content server's launch advertisement on or off (off, a tap on a row of the
    /// list opens the row, not the advertised page); whether the server took it.
    [[nodiscard]] bool showLaunchAdvertisement(bool shown) const {
        httplib::Client http("127.0.0.1", serverPort_);
        const auto answer =
            http.Post("/dev/ads", shown ? R"({"enabled": true})" : R"({"enabled": false})",
                      "application/json");
        return answer && answer->status == 200;
    }

    /// Runs SQL on the content server's database beside it.
    void sql(const std::string& statement) const { server_.sql(statement); }

    /// The first column of the rows of a query on the content server's database.
    [[nodiscard]] QStringList query(const std::string& statement) const {
        return server_.query(statement);
    }

    /// How many API requests of a method and endpoint path ("article/my") the server has
    /// answered so far; -1 when its request log does not answer.
    [[nodiscard]] int serverRequests(const QString& method, const QString& path) const {
        const auto answer = httplib::Client("127.0.0.1", serverPort_).Get("/dev/requests");
        if (!answer || answer->status != 200) return -1;
        int count = 0;
        const QJsonArray requests = QJsonDocument::fromJson(QByteArray::fromStdString(answer->body))
                                        .object()
                                        .value("requests")
                                        .toArray();
        for (const QJsonValue& request : requests) {
            const QJsonObject r = request.toObject();
            if (r.value("method").toString() == method && r.value("path").toString() == path)
                ++count;
        }
        return count;
    }

    // The client's tree ------------------------------------------------------------------------

    /// Polls the client's tree until `done` holds, for at most `seconds`.
    bool waitFor(const std::function<bool(const QJsonObject&)>& done, double seconds = 20) const {
        return eventually([&] { return done(ui().tree()); }, seconds);
    }

    /// Polls `done` until it holds, for at most `seconds`.
    bool waitFor(const std::function<bool()>& done, double seconds = 20) const {
        return eventually(done, seconds);
    }

    /// Whether the tree shows a node with the text.
    static bool shows(const QJsonObject& tree, const QString& text) {
        const auto node = AutomationClient::findByText(tree, text);
        return node && isShown(*node);
    }

    /// Taps and waits until the client is quiet again.
    void tap(const AutomationClient::Result& tapped) {
        ASSERT_TRUE(tapped.ok()) << tapped.error().toStdString() << "\n"
                                 << client_->log().toStdString();
        ASSERT_TRUE(ui().waitIdle());
    }

    [[nodiscard]] QStringList controllers() const { return shownControllers(ui().tree()); }

    /// Taps the "我的" tab button once and waits until the tab's table shows.
    void openMeTab() {
        const AutomationClient::Result tapped = ui().tapId(QStringLiteral("tabbar.4"));
        ASSERT_NO_FATAL_FAILURE(tap(tapped));
        const bool shown = eventually(
            [&] {
                const auto table =
                    AutomationClient::findById(ui().tree(), QStringLiteral("me.table"));
                return table && isShown(*table) && !table->value("covered").toBool();
            },
            20);
        ASSERT_TRUE(shown) << "the me tab did not show after a tap that touched "
                           << tapped.body.constData() << ": "
                           << controllers().join(' ').toStdString() << "\n"
                           << client_->log().toStdString();
    }
};

}  // namespace e2e
