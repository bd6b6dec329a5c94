#pragma once
// Dictionaries and arrays as the JSON reader makes them, with readers that take a value the way
// the phone platform did: "1" and 1 both read as 1, a missing key reads as 0 or the empty text,
// and a JSON null counts as empty.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace foundation {

using Dict = QVariantMap;
using Array = QVariantList;

/// True for a missing value, a JSON null, an empty text, an empty array or an empty dictionary.
[[nodiscard]] bool isEmptyValue(const QVariant& value);

/// A value as text: text as it is, whole numbers in decimal, other numbers in their shortest
/// form, true/false as "1"/"0"; anything else (null, arrays, dictionaries) as the empty text.
[[nodiscard]] QString stringValue(const QVariant& value);

/// A value as an integer: numbers truncated, text read from its leading decimal digits after
/// white space and an optional sign ("12abc" is 12, "abc" is 0), true as 1; anything else 0.
[[nodiscard]] qint64 integerValue(const QVariant& value);

/// A value as a floating-point number, read as `integerValue` reads integers.
[[nodiscard]] double doubleValue(const QVariant& value);

/// A value as a flag: numbers other than 0; text beginning (after white space, sign and zeros)
/// with "Y", "y", "T", "t" or a digit 1-9; true itself.
[[nodiscard]] bool boolValue(const QVariant& value);

[[nodiscard]] QString readString(const Dict& dict, const QString& key);
[[nodiscard]] qint64 readInteger(const Dict& dict, const QString& key);
[[nodiscard]] double readDouble(const Dict& dict, const QString& key);
[[nodiscard]] bool readBool(const Dict& dict, const QString& key);
/// The dictionary under the key; an empty one when the key is missing or holds something else.
[[nodiscard]] Dict readDict(const Dict& dict, const QString& key);
/// The array under the key; an empty one when the key is missing or holds something else.
[[nodiscard]] Array readArray(const Dict& dict, const QString& key);
/// True when the value is a dictionary / an array / a text (not a number converted to one).
[[nodiscard]] bool isDict(const QVariant& value);
[[nodiscard]] bool isArray(const QVariant& value);
[[nodiscard]] bool isString(const QVariant& value);

/// Parses UTF-8 JSON text. Returns nothing when the bytes are not valid UTF-8 or not JSON.
[[nodiscard]] std::optional<QVariant> parseJson(const QByteArray& bytes);

/// Writes a value as compact JSON text (UTF-8).
[[nodiscard]] QByteArray toJson(const QVariant& value);

}  // namespace foundation
