/*
 * Turns the type name that guard passes on into readable text for its log line.
 */
#include "common/Guard.h"

#include "platform/foundation/Log.h"

#include <cxxabi.h>

#include <cstdlib>

namespace common {

void reportUnownedGuard(const char* typeName) {
    int status = 0;
    char* readable = abi::__cxa_demangle(typeName, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && readable ? readable : typeName);
    // __cxa_demangle allocates with malloc, so the result is freed here; `name` already holds a
    // copy, and free accepts null.
    std::free(readable);
    foundation::logLine(QStringLiteral("guard: %1 is not owned by a shared pointer yet (made in "
                                       "its constructor?): the answer will never run")
                            .arg(name));
}

}  // namespace common
