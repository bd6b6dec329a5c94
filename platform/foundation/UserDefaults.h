#pragma once
// The key-value defaults store: property-list values under text keys, a volatile registration
// domain underneath, written through to one JSON file (mode 0600) on every change.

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

    /// The application's store; `openStandard` chooses its file (the data folder's by default).
    static UserDefaults& standard();
    static void openStandard(const QString& filePath);

    /// Values used for keys that hold nothing; not written to the file.
    void registerDefaults(const Dict& defaults);

    /// The stored value, else the registered one, else an invalid value.
    [[nodiscard]] QVariant objectForKey(const QString& key) const;
    /// Stores a value and writes the file; an invalid or null value removes the key.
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

private:
    void load();
    void save() const;

    QString filePath_;
    Dict values_;
    Dict registered_;
};

}  // namespace foundation
