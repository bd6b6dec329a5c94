#include "devserver/RouteModules.h"

namespace devserver {

void installWebRoutes(RouteContext&) {}

}  // namespace devserver
