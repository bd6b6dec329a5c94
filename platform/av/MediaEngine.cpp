#include "platform/av/MediaEngine.h"

#include "platform/foundation/LazyModule.h"
#include "platform/foundation/Log.h"

#include <QElapsedTimer>
#include <QString>

namespace av::engine {
namespace {

foundation::LazyModule& module() {
    static foundation::LazyModule instance(QStringLiteral("libzovelle_av.so"));
    return instance;
}

// The module's engine, loaded once per process and never unloaded.
Engine* gEngine = nullptr;
bool gLoadFailed = false;

}  // namespace

Engine* shared() {
    if (gEngine != nullptr || gLoadFailed) return gEngine;
    QElapsedTimer clock;
    clock.start();
    using Entry = Engine* (*)(int);
    const auto entry = reinterpret_cast<Entry>(module().resolve(kEntryPoint));
    gEngine = entry != nullptr ? entry(kInterfaceVersion) : nullptr;
    if (gEngine == nullptr) {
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
    return gEngine;
}

bool isLoaded() {
    return gEngine != nullptr;
}

void endEngine() {
    if (gEngine != nullptr) gEngine->shutdown();
}

}  // namespace av::engine
