/*
 * Resolves the module's entry point once and publishes the resulting engine through an atomic
 * pointer. `shared` does the loading on whichever thread calls it first, and `loadAhead` merely
 * makes that first call on a pool thread. `endEngine` reads the pointer without loading, so a run
 * that never needed the engine does not load it on the way out.
 */
#include "platform/av/MediaEngine.h"

#include "platform/foundation/LazyModule.h"
#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace av::engine {
namespace {

foundation::LazyModule& module() {
    static foundation::LazyModule instance(QStringLiteral("libzovelle_av.so"));
    return instance;
}

// The module's engine, loaded once per process and never unloaded. Loading may happen on a
// worker thread (the short sounds load it ahead there), so it is done under a lock.
std::atomic<Engine*> gEngine = nullptr;
// Read and written only under `gLoadMutex`, so it needs no atomic of its own.
bool gLoadFailed = false;
std::mutex gLoadMutex;

}  // namespace

Engine* shared() {
    if (Engine* const loaded = gEngine.load()) return loaded;
    const std::lock_guard lock(gLoadMutex);
    // Checked again under the lock: a thread that waited here finds the first one's result. A
    // failed load is remembered too, so it is neither retried nor logged twice.
    if (gEngine.load() != nullptr || gLoadFailed) return gEngine.load();
    QElapsedTimer clock;
    clock.start();
    using Entry = Engine* (*)(int);
    const auto entry = reinterpret_cast<Entry>(module().resolve(kEntryPoint));
    // Null has two causes, told apart in the log below: no entry point was found, or the entry
    // point returned no engine for this interface version.
    gEngine = entry != nullptr ? entry(kInterfaceVersion) : nullptr;
    if (gEngine.load() == nullptr) {
        gLoadFailed = true;
        const QString problem = entry != nullptr
                                    ? QStringLiteral("not a media engine module of this build")
                                    : module().errorString();
        foundation::logLine(
            QStringLiteral("movie player: no media engine (%1); nothing can play").arg(problem));
        return nullptr;
    }
    foundation::logLine(QStringLiteral("media engine loaded in %1 ms")
                            .arg(static_cast<double>(clock.nsecsElapsed()) / 1e6, 0, 'f', 1));
    return gEngine.load();
}

bool isLoaded() {
    return gEngine.load() != nullptr;
}

void loadAhead(std::function<void()> loaded) {
    if (isLoaded()) {
        if (loaded) loaded();
        return;
    }
    QThreadPool::globalInstance()->start([loaded = std::move(loaded)] {
        (void)shared();
        if (!loaded) return;
        if (QCoreApplication* const app = QCoreApplication::instance()) {
            // Queued to the application object, so the callback runs in its thread's event loop
            // and not on the pool thread.
            QMetaObject::invokeMethod(app, loaded, Qt::QueuedConnection);
        }
    });
}

void endEngine() {
    if (Engine* const loaded = gEngine.load()) loaded->shutdown();
}

}  // namespace av::engine
