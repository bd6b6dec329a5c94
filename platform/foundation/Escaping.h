#pragma once
// Percent escaping of text for URLs, as UTF-8 with upper-case hexadecimal digits.

#include <QString>

#include <optional>

namespace foundation {

/// Escapes every character that may not stand in a URL; the characters that may (letters,
/// digits, "-_.!~*'()", ";/?:@&=+$," and "#") stay as they are. `alsoEscape` names further
/// characters to escape.
[[nodiscard]] QString addPercentEscapes(const QString& text, const QString& alsoEscape = {});

/// Undoes percent escapes as UTF-8; nothing when an escape is malformed or the bytes are not
/// UTF-8.
[[nodiscard]] std::optional<QString> removePercentEscapes(const QString& text);

/// Escapes a value for the query or a form body (application/x-www-form-urlencoded): everything
/// but letters, digits and "-._~" is escaped.
[[nodiscard]] QString formEscape(const QString& text);

}  // namespace foundation
