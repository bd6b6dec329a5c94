/*
 * Converts between Unix seconds and local-time text by way of QDateTime's milliseconds, so
 * formatting cuts off anything finer: 1.9996 seconds becomes 1999 ms and shows as second 1.
 */
#include "platform/foundation/DateFormat.h"

#include <QDateTime>

namespace foundation {

QString formatDate(double unixSeconds, const QString& pattern) {
    const auto ms = static_cast<qint64>(unixSeconds * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(pattern);
}

std::optional<double> parseDate(const QString& text, const QString& pattern) {
    const QDateTime date = QDateTime::fromString(text, pattern);
    if (!date.isValid()) return std::nullopt;
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0;
}

}  // namespace foundation
