#include "common/Router.h"

namespace common {

namespace {

Router*& installed() {
    static Router* router = nullptr;
    return router;
}

}  // namespace

void Router::set(Router* router) {
    installed() = router;
}

Router& Router::instance() {
    static Router silent;
    Router* router = installed();
    return router != nullptr ? *router : silent;
}

bool Router::isSet() {
    return installed() != nullptr;
}

}  // namespace common
