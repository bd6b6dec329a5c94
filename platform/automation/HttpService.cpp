#include "platform/automation/HttpService.h"

#include "platform/foundation/Module.h"

#include <QString>

namespace automation::http {

Factory* factory() {
#ifdef ZOVELLE_HTTP_MODULE
    const QString buildPath = QStringLiteral(ZOVELLE_HTTP_MODULE);
#else
    const QString buildPath;
#endif
    static foundation::Module module(QStringLiteral("HTTP server"),
                                     QStringLiteral("libzovelle_http.so"), buildPath, kEntryPoint,
                                     kInterfaceVersion);
    return module.get<Factory>();
}

}  // namespace automation::http
