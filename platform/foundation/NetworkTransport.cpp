#include "platform/foundation/NetworkTransport.h"

#include "platform/foundation/LazyModule.h"
#include "platform/foundation/NetworkEngine.h"

#include <utility>
#include <vector>

namespace foundation::net {

namespace {

LazyModule& networkModule() {
    static LazyModule module(QStringLiteral("libzovelle_net.so"));
    return module;
}

// Steps waiting for the module, and whether an opening will run them.
struct Waiting {
    std::vector<std::function<void()>> steps;
    bool opening = false;
};

Waiting& waiting() {
    static Waiting state;
    return state;
}

// Whether the transport has ended, as the program does.
bool& ended() {
    static bool value = false;
    return value;
}

}  // namespace

void openTransportAhead() {
    networkModule().openInBackground([](bool) {});
}

void whenTransportReady(std::function<void()> step) {
    if (networkModule().isOpen()) {
        step();
        return;
    }
    Waiting& state = waiting();
    state.steps.push_back(std::move(step));
    if (state.opening) return;
    state.opening = true;
    // An opening under way already (started ahead) makes this one wait for it, then report.
    networkModule().openInBackground([](bool) {
        Waiting& ready = waiting();
        ready.opening = false;
        const std::vector<std::function<void()>> steps = std::exchange(ready.steps, {});
        for (const auto& run : steps) run();
    });
}

Engine* transport() {
    if (ended()) return nullptr;
    static Engine* const engine =
        networkModule().table<Engine>(kEntryPoint, kInterfaceVersion, QStringLiteral("network"));
    return engine;
}

void endTransport() {
    if (ended()) return;
    // A module still opening has sent nothing yet: it is left to open, and is not used.
    Engine* const engine = networkModule().isOpen() ? transport() : nullptr;
    ended() = true;
    if (engine != nullptr) engine->shutdown();
}

}  // namespace foundation::net
