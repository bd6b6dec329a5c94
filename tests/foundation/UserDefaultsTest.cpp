#include "tests/support/PlatformTest.h"

#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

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

    QCoreApplication::processEvents();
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

}  // namespace
