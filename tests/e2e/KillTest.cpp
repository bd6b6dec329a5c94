// A client killed right after any write of its defaults store, during a first start or a later
// start of a logged-in user, starts again with sound data: the user stays logged in, and a
// store that says the first start is done holds every table that start writes. The client is
// killed from inside, by ZOVELLE_TEST_KILL_AT_DEFAULTS_WRITE=N, at each write N in turn until a
// start runs through without an N-th write.

#include "tests/e2e/ClientFixture.h"

#include <iostream>

namespace e2e {
namespace {

// A bound on the write points of one start. The store writes once for each turn of the run loop
// that changed it, so how many there are depends on how the answers of the start's requests
// spread over turns.
constexpr int kMostWrites = 24;
constexpr double kLateWrites = 3.0;  // seconds a start may still write after it is idle

struct KillCase {
    std::string name;
    QString phone;  ///< empty: a first start
};

// What must hold of the stored defaults, whenever the client stopped.
void expectSound(const QJsonObject& defaults, const KillCase& c, const std::string& when) {
    SCOPED_TRACE(when);
    if (!c.phone.isEmpty()) {
        const QJsonObject user = defaults.value("UserInfo").toObject();
        EXPECT_EQ(user.value("phone").toString(), c.phone) << "the user is logged out";
        EXPECT_FALSE(user.value("hash").toString().isEmpty());
    }
    if (!defaults.value("firstStart").toBool()) return;
    EXPECT_EQ(defaults.value("CityList").toObject().size(), 17);
    EXPECT_EQ(defaults.value("ColumnList").toObject().size(), 8);
    EXPECT_EQ(defaults.value("TopList").toArray().size(), 8);
    EXPECT_TRUE(defaults.value("BottomList").isArray());
    EXPECT_TRUE(defaults.value("AlertStatus").isString());
    EXPECT_TRUE(defaults.value("UserInfo").isObject());
}

class ClientKillEndToEnd : public ClientEndToEnd, public ::testing::WithParamInterface<KillCase> {};

TEST_P(ClientKillEndToEnd, AKillAfterAnyWriteOfTheDefaultsLeavesThemSound) {
    const KillCase& c = GetParam();
    // The stored defaults every start of the table begins from.
    QJsonObject before;
    if (!c.phone.isEmpty()) {
        const QJsonObject user = logIn(c.phone);
        ASSERT_FALSE(user.value("hash").toString().isEmpty());
        ASSERT_NO_FATAL_FAILURE(
            afterFirstStart([&](QJsonObject& defaults) { defaults.insert("UserInfo", user); }));
        before = readDefaultsFile(dataDir());
    }

    int killed = 0;
    for (int n = 1; n <= kMostWrites; ++n) {
        SCOPED_TRACE("killed after write " + std::to_string(n));
        QDir(dataDir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dataDir()));
        if (!before.isEmpty()) {
            // A fresh session each time: the server keeps only the last two tokens of one.
            const QJsonObject user = logIn(c.phone);
            ASSERT_FALSE(user.value("hash").toString().isEmpty());
            before.insert("UserInfo", user);
            ASSERT_TRUE(writeDefaultsFile(dataDir(), before));
        }

        ASSERT_NO_FATAL_FAILURE(makeClient());
        client_->setEnvironment(QStringLiteral("ZOVELLE_TEST_KILL_AT_DEFAULTS_WRITE"),
                                QString::number(n));
        (void)client_->start();  // fails when the kill comes before the client is idle
        if (!client_->waitForExit(kLateWrites)) {
            // No n-th write: every write point has been tried.
            client_->stop();
            break;
        }
        ASSERT_TRUE(client_->crashed()) << client_->log().toStdString();
        ASSERT_TRUE(
            client_->log().contains(QStringLiteral("defaults: killed after write %1").arg(n)))
            << client_->log().toStdString();
        ++killed;
        expectSound(readDefaultsFile(dataDir()), c, "after the kill");

        // The next start mends what the interrupted one left undone.
        ASSERT_NO_FATAL_FAILURE(makeClient());
        const auto problem = client_->start();
        ASSERT_FALSE(problem.has_value()) << problem->toStdString();
        stopClient();
        const QJsonObject after = readDefaultsFile(dataDir());
        EXPECT_TRUE(after.value("firstStart").toBool());
        expectSound(after, c, "after the next start");
    }
    EXPECT_GE(killed, 1);
    EXPECT_LT(killed, kMostWrites) << "more writes than the table expects";
    std::cout << "[ " << c.name << ": " << killed << " write points ]\n";
}

INSTANTIATE_TEST_SUITE_P(Starts, ClientKillEndToEnd,
                         ::testing::Values(KillCase{"FirstStart", QString()},
                                           KillCase{"LoggedInUser", kUserWithoutUnread}),
                         caseName<KillCase>);

}  // namespace
}  // namespace e2e
