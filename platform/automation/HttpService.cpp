/*
 * Opens the HTTP module on first use and hands out its factory, keeping the outcome for the life
 * of the process.
 */
#include "platform/automation/HttpService.h"

#include "platform/foundation/LazyModule.h"
#include "platform/foundation/Log.h"

#include <QString>

namespace automation::http {

Factory* factory() {
    static foundation::LazyModule module(QStringLiteral("libzovelle_http.so"));
    static Factory* instance = nullptr;
    // A failure is remembered too, so later calls return null at once instead of trying to load
    // again.
    static bool failed = false;
    if (instance != nullptr || failed) return instance;
    using Entry = Factory* (*)(int);
    const auto entry = reinterpret_cast<Entry>(module.resolve(kEntryPoint));
    instance = entry != nullptr ? entry(kInterfaceVersion) : nullptr;
    // Null with an entry found means the module refused the interface version.
    if (instance == nullptr) {
        failed = true;
        foundation::logLine(QStringLiteral("automation: no HTTP module (%1)")
                                .arg(entry != nullptr
                                         ? QStringLiteral("not an HTTP module of this build")
                                         : module.errorString()));
    }
    return instance;
}

}  // namespace automation::http
