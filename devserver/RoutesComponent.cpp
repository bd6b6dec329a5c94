#include "devserver/RouteModules.h"

namespace devserver {

void installComponentRoutes(RouteContext&) {}

}  // namespace devserver
