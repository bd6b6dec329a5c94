#pragma once
// The client's command line: settings file, data folder, screen size, automation port and a
// screenshot to write before exiting.

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

struct CommandLine {
    QString configFile;
    QString dataDir;
    QSize screen{375, 667};
    int automationPort = 0;  ///< 0: the automation interface is off
    QString screenshotFile;

    /// Reads the arguments; on a mistake returns nothing and sets `error` to a message.
    static std::optional<CommandLine> parse(const QStringList& arguments, QString* error);
    /// The usage text.
    static QString usage();
};

}  // namespace app
