#include "platform/foundation/ProcessClock.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <ctime>

#include <unistd.h>

namespace foundation {

std::optional<double> millisecondsSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces; the
    // start time is field 22 of the line, the 20th after the name.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    bool valid = false;
    const double ticks = fields.value(19).toDouble(&valid);
    const long perSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!valid || perSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
    const double nowMs =
        static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - ticks * 1000.0 / static_cast<double>(perSecond);
}

double processMilliseconds() {
    return millisecondsSinceProcessStart().value_or(-1.0);
}

double processorMilliseconds(clockid_t clock) {
    timespec cpu{};
    clock_gettime(clock, &cpu);
    return static_cast<double>(cpu.tv_sec) * 1000.0 + static_cast<double>(cpu.tv_nsec) / 1e6;
}

}  // namespace foundation
