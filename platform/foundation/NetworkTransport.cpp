#include "platform/foundation/NetworkTransport.h"

#include "platform/foundation/LazyModule.h"
#include "platform/foundation/NetworkEngine.h"

namespace foundation::net {

namespace {

LazyModule& networkModule() {
#ifdef ZOVELLE_NETWORK_MODULE
    static LazyModule module(QStringLiteral("libzovelle_net.so"),
                             QStringLiteral(ZOVELLE_NETWORK_MODULE));
#else
    static LazyModule module(QStringLiteral("libzovelle_net.so"), QString());
#endif
    return module;
}

}  // namespace

void openTransportAhead() {
    networkModule().openInBackground([](bool) {});
}

Engine* transport() {
    static Engine* const engine =
        networkModule().table<Engine>(kEntryPoint, kInterfaceVersion, QStringLiteral("network"));
    return engine;
}

}  // namespace foundation::net
