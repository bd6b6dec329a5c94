#pragma once
// Date formatting in local time with the patterns the pages use ("yyyy-MM-dd",
// "yyyyMMddHHmmss", "HH:mm").

#include <QString>

#include <optional>

namespace foundation {

/// Formats a Unix time (seconds) in local time.
[[nodiscard]] QString formatDate(double unixSeconds, const QString& pattern);
/// Reads a local date text in the pattern; nothing when it does not match.
[[nodiscard]] std::optional<double> parseDate(const QString& text, const QString& pattern);

}  // namespace foundation
