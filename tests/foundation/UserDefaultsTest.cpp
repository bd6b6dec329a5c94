#include "tests/support/PlatformTest.h"

#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>

using namespace foundation;

namespace {

class UserDefaultsTest : public testing_support::PlatformTest {
  protected:
    QString file() const { return dataDir_.filePath("store.json"); }
};

TEST_F(UserDefaultsTest, ValuesSurviveReopeningAndTheFileIsPrivate) {
    {
        UserDefaults store(file());
        store.setObject(Dict{{"hash", "abc"}, {"id", 7}}, "UserInfo");
        store.setObject(QVariantList{"a", "b"}, "TopList");
        store.setObject(true, "firstStart");
        store.setObject(QStringLiteral("济南"), "CurrentCity");
    }
    UserDefaults reopened(file());
    const auto user = reopened.dictionaryForKey("UserInfo");
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(readString(*user, "hash"), "abc");
    EXPECT_EQ(readInteger(*user, "id"), 7);
    EXPECT_EQ(reopened.arrayForKey("TopList")->size(), 2);
    EXPECT_TRUE(reopened.boolForKey("firstStart"));
    EXPECT_EQ(reopened.stringForKey("CurrentCity"), QStringLiteral("济南"));
    struct stat info {};
    ASSERT_EQ(::stat(file().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Read ahead (as at start, while the application object is made), the file opens as if read
// then: its values, and a corrupt file still kept aside. A reading of another file is not taken.
TEST_F(UserDefaultsTest, AFileReadAheadOpensAsIfReadThen) {
    {
        UserDefaults store(file());
        store.setObject(QStringLiteral("济南"), "CurrentCity");
    }
    const QString other = dataDir_.filePath("other.json");
    UserDefaults::readStandardAhead(other);
    EXPECT_EQ(UserDefaults(file()).stringForKey("CurrentCity"), QStringLiteral("济南"));
    UserDefaults::readStandardAhead(file());
    UserDefaults::openStandard(file());
    EXPECT_EQ(UserDefaults::standard().stringForKey("CurrentCity"), QStringLiteral("济南"));

    QFile raw(file());
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write("{\"CurrentCity\": \"青");
    raw.close();
    UserDefaults::readStandardAhead(file());
    UserDefaults::openStandard(file());
    EXPECT_FALSE(UserDefaults::standard().objectForKey("CurrentCity").isValid());
    EXPECT_TRUE(logged("does not parse"));
    EXPECT_EQ(QDir(dataDir_.path()).entryList({"store.json.corrupt-*"}).size(), 1);
}

TEST_F(UserDefaultsTest, RegisteredValuesAreUsedButNotWritten) {
    UserDefaults store(file());
    store.registerDefaults({{"UserAgent", "agent"}, {"count", 3}});
    EXPECT_EQ(store.stringForKey("UserAgent"), "agent");
    store.setObject(5, "count");
    EXPECT_EQ(store.integerForKey("count"), 5);
    store.removeObjectForKey("count");
    EXPECT_EQ(store.integerForKey("count"), 3);
    store.setObject(QVariant(), "UserAgent");  // null removes, the registered value shows again
    EXPECT_EQ(store.stringForKey("UserAgent"), "agent");
    UserDefaults reopened(file());
    EXPECT_FALSE(reopened.objectForKey("UserAgent").isValid());
    EXPECT_FALSE(reopened.dictionaryForKey("UserAgent").has_value());
}

TEST_F(UserDefaultsTest, ATornOrCorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
    for (const QByteArray& bad : {QByteArray("{\"UserInfo\": {\"hash\": \"ab"),
                                  QByteArray("[1, 2]"), QByteArray("\x00\x01garbage", 9)}) {
        QDir(dataDir_.path()).removeRecursively();
        QDir().mkpath(dataDir_.path());
        QFile raw(file());
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write(bad);
        raw.close();

        UserDefaults store(file());
        EXPECT_FALSE(store.objectForKey("UserInfo").isValid());
        EXPECT_TRUE(logged("does not parse"));
        const QStringList aside = QDir(dataDir_.path()).entryList({"store.json.corrupt-*"});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dataDir_.filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bad);

        store.setObject(1, "firstStart");
        ASSERT_TRUE(store.synchronize());
        EXPECT_EQ(UserDefaults(file()).integerForKey("firstStart"), 1);
    }
}

TEST_F(UserDefaultsTest, TheWritesOfOneTurnBecomeOneWriteOfTheFileAtItsEnd) {
    UserDefaults store(file());
    const int before = UserDefaults::fileWrites();
    store.setObject(Dict{{"hash", "a"}}, "UserInfo");
    store.setObject(QVariantList{"体育"}, "TopList");
    store.removeObjectForKey("TopList");
    store.setObject(true, "firstStart");
    // Read at once from the store; the file waits for the end of the turn.
    EXPECT_TRUE(store.boolForKey("firstStart"));
    EXPECT_TRUE(store.hasPendingChanges());
    EXPECT_EQ(UserDefaults::fileWrites(), before);
    EXPECT_FALSE(QFile::exists(file()));

    // The turn's end hands the values to the writer thread; synchronize waits for its write
    // and finds nothing left to write.
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(UserDefaults::fileWrites(), before + 1);
    EXPECT_FALSE(store.hasPendingChanges());
    UserDefaults reopened(file());
    EXPECT_TRUE(reopened.boolForKey("firstStart"));
    EXPECT_FALSE(reopened.objectForKey("TopList").isValid());
    EXPECT_EQ(readString(*reopened.dictionaryForKey("UserInfo"), "hash"), "a");

    // Nothing changed, nothing written.
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(UserDefaults::fileWrites(), before + 1);
}

TEST_F(UserDefaultsTest, PendingChangesAreWrittenWhenAskedAndWhenTheStoreGoes) {
    const int before = UserDefaults::fileWrites();
    {
        UserDefaults store(file());
        store.setObject(QStringLiteral("青岛"), "CurrentCity");
        ASSERT_TRUE(store.synchronize());
        EXPECT_EQ(UserDefaults(file()).stringForKey("CurrentCity"), QStringLiteral("青岛"));
        store.setObject(QStringLiteral("烟台"), "CurrentCity");
    }  // gone before the turn ended
    EXPECT_EQ(UserDefaults(file()).stringForKey("CurrentCity"), QStringLiteral("烟台"));
    EXPECT_EQ(UserDefaults::fileWrites(), before + 2);
    QCoreApplication::processEvents();  // the turn's end finds the store gone: nothing happens
    EXPECT_EQ(UserDefaults::fileWrites(), before + 2);
}

TEST_F(UserDefaultsTest, WritesInFlightAreFollowedInOrderByTheNewestValues) {
    const int before = UserDefaults::fileWrites();
    const QString padding(2000, u'字');  // a file that takes a while to write
    qint64 lastSeen = -1;
    int turns = 0;
    {
        UserDefaults store(file());
        store.setObject(padding, "padding");
        // Turn after turn, changes come while the writer writes, until it has written a few
        // times (bounded: a few seconds at most on a slow disk).
        for (; turns < 100000 && UserDefaults::fileWrites() - before < 5; ++turns) {
            store.setObject(turns, "turn");
            store.setObject(Dict{{"turn", turns}}, "copy");
            QCoreApplication::processEvents();
            // Whatever the writer has got to, the file is whole, of one turn, and no older than
            // what was read before.
            QFile raw(file());
            if (!raw.open(QIODevice::ReadOnly)) continue;
            const auto parsed = parseJson(raw.readAll());
            ASSERT_TRUE(parsed.has_value() && isDict(*parsed)) << "a torn file at turn " << turns;
            const Dict onDisk = parsed->toMap();
            const qint64 seen = readInteger(onDisk, "turn");
            ASSERT_EQ(readInteger(readDict(onDisk, "copy"), "turn"), seen);
            ASSERT_GE(seen, lastSeen);
            lastSeen = seen;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_TRUE(store.synchronize());
        EXPECT_EQ(UserDefaults(file()).integerForKey("turn"), turns - 1);
        EXPECT_LE(UserDefaults::fileWrites() - before, turns);

        // A change handed over, a newer one not yet: the store going writes the newer one.
        store.setObject(QStringLiteral("handed over"), "last");
        QCoreApplication::processEvents();
        store.setObject(QStringLiteral("newest"), "last");
    }
    EXPECT_EQ(UserDefaults(file()).stringForKey("last"), QStringLiteral("newest"));
}

TEST_F(UserDefaultsTest, AFailedWriteIsReportedAndItsChangesAreWrittenLater) {
    // A file where the store's folder should be: no write can succeed, whoever runs the test.
    const QString folder = dataDir_.filePath("blocked");
    const QString path = folder + QStringLiteral("/store.json");
    const auto block = [&] {
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        return blocker.open(QIODevice::WriteOnly);
    };
    std::atomic<int> failures{0};  // counted on whichever thread writes
    setLogSink([&](const QString& line) {
        if (line.startsWith("defaults: cannot write " + path)) ++failures;
    });

    // The writer's write fails; synchronize, once the folder can be made, writes again though
    // nothing changed since.
    ASSERT_TRUE(block());
    UserDefaults store(path);
    store.setObject(QStringLiteral("济南"), "CurrentCity");
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return failures > 0; }));
    EXPECT_TRUE(store.hasPendingChanges());
    ASSERT_TRUE(QFile::remove(folder));
    EXPECT_TRUE(store.synchronize());
    EXPECT_FALSE(store.hasPendingChanges());
    EXPECT_EQ(UserDefaults(path).stringForKey("CurrentCity"), QStringLiteral("济南"));

    // A failed synchronize says so; the next turn's write holds its change too.
    ASSERT_TRUE(block());
    const int before = failures;
    store.setObject(QStringLiteral("青岛"), "CurrentCity");
    EXPECT_FALSE(store.synchronize());
    EXPECT_GT(failures, before);
    ASSERT_TRUE(QFile::remove(folder));
    store.setObject(1, "firstStart");
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.synchronize());
    UserDefaults reopened(path);
    EXPECT_EQ(reopened.stringForKey("CurrentCity"), QStringLiteral("青岛"));
    EXPECT_EQ(reopened.integerForKey("firstStart"), 1);
}

}  // namespace
