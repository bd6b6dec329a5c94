/*
 * Keeps usage events in memory and appends each to a file in the data folder as JSON followed by a
 * newline. Plain events are recorded at once with zero seconds; timed ones wait in a list of open
 * entries until their end supplies the duration, so one that never ends reaches neither the record
 * nor the file.
 */
#include "platform/kits/Analytics.h"

#include "platform/foundation/Dict.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

#include <QFile>

#include <algorithm>

namespace kits {

Analytics& Analytics::shared() {
    static Analytics instance;
    return instance;
}

void Analytics::start(const QString&, const QString& version, bool crashReporting) {
    started_ = true;
    foundation::logLine(
        QStringLiteral("analytics: started, version %1, crash reports %2")
            .arg(version, crashReporting ? QStringLiteral("on") : QStringLiteral("off")));
}

void Analytics::event(const QString& name, const QString& label) {
    record({name, label, 0});
    foundation::logLine(QStringLiteral("analytics: %1 %2").arg(name, label));
}

void Analytics::beginEvent(const QString& name, const QString& label) {
    open_.push_back({name, label, foundation::RunLoop::main().now()});
}

void Analytics::endEvent(const QString& name, const QString& label) {
    // Finds the oldest open entry with this name and label. If the pair began at 10 and again at
    // 14, an end at 20 records 10 seconds and leaves the second open.
    const auto it = std::find_if(open_.begin(), open_.end(),
                                 [&](const Open& e) { return e.name == name && e.label == label; });
    // An end without a matching begin is ignored.
    if (it == open_.end()) return;
    record({name, label, foundation::RunLoop::main().now() - it->start});
    open_.erase(it);
}

QString Analytics::eventLogFile() {
    return foundation::Paths::dataDir() + QStringLiteral("/analytics.jsonl");
}

void Analytics::record(const Event& event) {
    events_.push_back(event);
    QFile file(eventLogFile());
    constexpr QFileDevice::Permissions kOwnerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The permissions given here apply only when the file is created. If opening fails, the event
    // still stays in memory.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly)) {
        foundation::logLine(QStringLiteral("analytics: cannot write %1").arg(file.fileName()));
        return;
    }
    // What the user did is the user's own, as the defaults store is (0600), also in a file
    // an older version left readable.
    file.setPermissions(kOwnerOnly);
    const foundation::Dict line{{QStringLiteral("name"), event.name},
                                {QStringLiteral("label"), event.label},
                                {QStringLiteral("seconds"), event.seconds}};
    file.write(foundation::toJson(line) + '\n');
}

}  // namespace kits
