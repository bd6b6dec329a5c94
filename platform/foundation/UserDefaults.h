#pragma once
// The key-value defaults store: property-list values under text keys, a volatile registration
// domain underneath, kept in one JSON file (mode 0600). Changes are visible at once; the file is
// rewritten (atomically, and synced to disk) once for all the changes of one turn of the run
// loop: at the end of that turn the values are handed to the store's writer thread, which
// writes the newest of what waits for it. `synchronize` (called when the application goes to
// the background and when it quits) and the destructor write what is still unwritten and
// return once it is on disk. Without an application object there are no turns: every change
// is written at once. The store itself is used from one thread.
//
// For tests of what a kill leaves behind, ZOVELLE_TEST_KILL_AT_DEFAULTS_WRITE=N makes the
// process kill itself (SIGKILL) right after the N-th write of the file.

#include "platform/foundation/Dict.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace foundation {

class UserDefaults {
  public:
    /// Opens (or creates) the store kept in `filePath`. A file that does not parse is moved
    /// aside as "<file>.corrupt-<time>" and the store starts empty.
    explicit UserDefaults(QString filePath);
    /// Writes what is still pending.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    /// The application's store; `openStandard` chooses its file (the data folder's by default).
    static UserDefaults& standard();
    static void openStandard(const QString& filePath);
    /// Starts reading and parsing the file at `filePath` on a worker thread, for the next
    /// `openStandard` of that file to take (waiting for it if need be) instead of reading it
    /// itself. For the start of the program, while the application object is made.
    static void readStandardAhead(const QString& filePath);

    /// Values used for keys that hold nothing; not written to the file.
    void registerDefaults(const Dict& defaults);

    /// The stored value, else the registered one, else an invalid value.
    [[nodiscard]] QVariant objectForKey(const QString& key) const;
    /// Stores a value, written at the end of the turn; an invalid or null value removes the key.
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);

    /// The value as text when it is text or a number, else the empty text.
    [[nodiscard]] QString stringForKey(const QString& key) const;
    [[nodiscard]] qint64 integerForKey(const QString& key) const;
    [[nodiscard]] double doubleForKey(const QString& key) const;
    [[nodiscard]] bool boolForKey(const QString& key) const;
    /// The dictionary under the key, or nothing when the key holds no dictionary.
    [[nodiscard]] std::optional<Dict> dictionaryForKey(const QString& key) const;
    [[nodiscard]] std::optional<Array> arrayForKey(const QString& key) const;

    /// Every stored and registered value (stored ones win).
    [[nodiscard]] Dict dictionaryRepresentation() const;
    [[nodiscard]] const QString& filePath() const { return filePath_; }

    /// Writes what is not yet on disk, waiting for a write in progress; whether the file then
    /// holds every change.
    bool synchronize();
    /// Whether changes are not yet on disk (waiting for the end of the turn or being written).
    [[nodiscard]] bool hasPendingChanges() const;
    /// How many times any store of the process has written its file.
    [[nodiscard]] static int fileWrites();

  private:
    struct Writer;

    void load();
    void changed();
    void handOver();

    QString filePath_;
    Dict values_;
    Dict registered_;
    bool dirty_ = false;
    bool flushPosted_ = false;
    std::unique_ptr<Writer> writer_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace foundation
