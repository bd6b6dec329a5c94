/*
 * Loads a library on the first request for its interface, trying the program's folder and then the
 * build path, and keeps either the interface pointer or the failure for every later request.
 * Nothing here locks, so calls must stay on one thread.
 */
#include "platform/foundation/Module.h"

#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <utility>

namespace foundation {

Module::Module(QString what, QString fileName, QString buildPath, const char* entryPoint,
               int interfaceVersion)
    : what_(std::move(what)),
      fileName_(std::move(fileName)),
      buildPath_(std::move(buildPath)),
      entryPoint_(entryPoint),
      interfaceVersion_(interfaceVersion) {}

void* Module::load() {
    if (instance_ != nullptr || failed_) return instance_;
    QElapsedTimer clock;
    clock.start();
    QStringList candidates;
    // The program's folder is asked of the application object, so before that exists only the
    // build path is tried.
    if (QCoreApplication::instance() != nullptr) {
        candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName_;
    }
    if (!buildPath_.isEmpty()) candidates << buildPath_;
    QStringList problems;
    for (const QString& path : std::as_const(candidates)) {
        if (!QFileInfo::exists(path)) continue;
        QLibrary library(path);
        // What a module starts (threads, exit handlers) outlives any unloading.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            problems << library.errorString();
            continue;
        }
        // The entry point returns a pointer to the module's interface type.
        using Entry = void* (*)(int);
        const auto entry = reinterpret_cast<Entry>(library.resolve(entryPoint_));
        instance_ = entry != nullptr ? entry(interfaceVersion_) : nullptr;
        // Covers both a missing entry point and one that refused the version; the next candidate
        // still gets its turn.
        if (instance_ == nullptr) {
            problems << QStringLiteral("%1: not a %2 module of this build").arg(path, what_);
            continue;
        }
        // The time runs from the start of the search, earlier failed candidates and the entry call
        // included: 12,345,678 ns is logged as 12.3 ms.
        logLine(QStringLiteral("%1 loaded in %2 ms")
                    .arg(what_)
                    .arg(static_cast<double>(clock.nsecsElapsed()) / 1e6, 0, 'f', 1));
        return instance_;
    }
    // Reached only when every candidate has failed; from here on `load` returns null at once, so
    // the reason is logged a single time.
    failed_ = true;
    if (problems.isEmpty()) problems << QStringLiteral("%1 not found").arg(fileName_);
    logLine(QStringLiteral("no %1 (%2)").arg(what_, problems.join(QStringLiteral("; "))));
    return nullptr;
}

}  // namespace foundation
