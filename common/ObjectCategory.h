#pragma once
// Emptiness tests on values read from JSON. An invalid QVariant stands for an absent value, a
// null one for the JSON null.

#include <QVariant>

namespace common {

/// The value is present and not the JSON null.
[[nodiscard]] bool isValided(const QVariant& value);
/// The value is not the JSON null (an absent value counts as not null).
[[nodiscard]] bool isNotNSNull(const QVariant& value);
/// Absent, the JSON null, or a text, array or dictionary of length 0.
[[nodiscard]] bool isEmpty(const QVariant& value);
/// Present, not null, and not of length 0 (numbers and flags are not empty).
[[nodiscard]] bool isNotEmpty(const QVariant& value);
/// `isNotEmpty` and a dictionary.
[[nodiscard]] bool isNotEmptyDictionary(const QVariant& value);

}  // namespace common
