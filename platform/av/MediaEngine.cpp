#include "platform/av/MediaEngine.h"

#include "platform/foundation/Module.h"

#include <QString>

namespace av::engine {
namespace {

foundation::Module& module() {
#ifdef ZOVELLE_MEDIA_MODULE
    const QString buildPath = QStringLiteral(ZOVELLE_MEDIA_MODULE);
#else
    const QString buildPath;
#endif
    static foundation::Module instance(QStringLiteral("media engine"),
                                       QStringLiteral("libzovelle_av.so"), buildPath, kEntryPoint,
                                       kInterfaceVersion);
    return instance;
}

}  // namespace

Engine* shared() {
    return module().get<Engine>();
}

bool isLoaded() {
    return module().isLoaded();
}

}  // namespace av::engine
