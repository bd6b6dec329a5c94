/*
 * Turns the program's arguments into a settings record in one pass from left to right, starting
 * from the defaults. The first mistake, or a request for help, ends the pass with no record and a
 * text in `error`. A repeated option overwrites its earlier value.
 */
#include "app/CommandLine.h"

#include <QDir>

namespace app {

namespace {

// `usage` and the --screen error spell these sizes out as text, so all three change together.
const QList<QSize> kScreens = {{320, 480}, {320, 568}, {375, 667}, {414, 736}};

}  // namespace

QString CommandLine::usage() {
    return QStringLiteral(
        "usage: zovelle [--config FILE] [--data-dir DIR] [--screen 375x667] "
        "[--automation PORT] [--screenshot FILE]\n"
        "  --screen      one of 320x480, 320x568, 375x667, 414x736\n");
}

std::optional<CommandLine> CommandLine::parse(const QStringList& arguments, QString* error) {
    CommandLine line;
    line.dataDir = QDir::homePath() + QStringLiteral("/.local/share/zovelle");
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& option = arguments.at(i);
        // Moves `i` onto the value, so that the loop's own step then lands on the next option.
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments.at(++i);
        };
        std::optional<QString> v;
        if (option == QStringLiteral("--help") || option == QStringLiteral("-h")) {
            *error = usage();
            return std::nullopt;
        }
        // Checked before a value is taken, so a misspelt last option is reported as unknown, not
        // as lacking a value.
        if (option != QStringLiteral("--config") && option != QStringLiteral("--data-dir") &&
            option != QStringLiteral("--screen") && option != QStringLiteral("--automation") &&
            option != QStringLiteral("--screenshot")) {
            *error = QStringLiteral("unknown option %1\n").arg(option) + usage();
            return std::nullopt;
        }
        v = value();
        if (!v) {
            *error = QStringLiteral("%1 needs a value\n").arg(option) + usage();
            return std::nullopt;
        }
        if (option == QStringLiteral("--config")) {
            line.configFile = *v;
        } else if (option == QStringLiteral("--data-dir")) {
            line.dataDir = *v;
        } else if (option == QStringLiteral("--screenshot")) {
            line.screenshotFile = *v;
        } else if (option == QStringLiteral("--automation")) {
            bool ok = false;
            line.automationPort = v->toInt(&ok);
            // 0 is refused because in the record it means that automation is off.
            if (!ok || line.automationPort < 1 || line.automationPort > 65535) {
                *error = QStringLiteral("--automation needs a port from 1 to 65535\n");
                return std::nullopt;
            }
        } else {
            const QStringList parts = v->split(u'x');
            // A part that is no number becomes 0 and a wrong count of parts an invalid size, so
            // the list check below refuses both: "375x" gives 375 by 0.
            const QSize size =
                parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
            if (!kScreens.contains(size)) {
                *error = QStringLiteral("--screen must be 320x480, 320x568, 375x667 or 414x736\n");
                return std::nullopt;
            }
            line.screen = size;
        }
    }
    return line;
}

}  // namespace app
