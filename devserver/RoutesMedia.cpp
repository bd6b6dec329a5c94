#include "devserver/RouteModules.h"

namespace devserver {

void installMediaRoutes(RouteContext&) {}

}  // namespace devserver
