#include "platform/foundation/NetworkTransport.h"

#include "platform/foundation/LazyModule.h"
#include "platform/foundation/NetworkEngine.h"

#include <QCoreApplication>

#include <deque>
#include <mutex>
#include <utility>

namespace foundation::net {

namespace {

LazyModule& networkModule() {
    static LazyModule module(QStringLiteral("libzovelle_net.so"));
    return module;
}

// Steps waiting for the module, whether an opening will run them, whether they are being run,
// and whether they wait for `openTransportAhead` before the module is opened.
struct Waiting {
    std::deque<std::function<void()>> steps;
    bool opening = false;
    bool running = false;
    bool held = false;
};

Waiting& waiting() {
    static Waiting state;
    return state;
}

// The engine once taken, and whether the transport has ended, as the program does. The worker
// that opened the module starts the engine's thread (`prepareTransport`) while the main thread
// may end the transport: the two are kept apart by the lock, so that the engine is either
// started before the end, which then ends it, or never.
struct Ending {
    std::mutex mutex;
    Engine* engine = nullptr;  // taken by either thread
    bool ended = false;
};

Ending& ending() {
    static Ending state;
    return state;
}

// Runs the waiting steps in their order, one per turn of the event loop: the first requests
// set the transport up and cost the most, and a frame of the window may be due among them.
void runWaitingSteps() {
    Waiting& state = waiting();
    if (state.steps.empty()) {
        state.running = false;
        return;
    }
    state.running = true;
    const std::function<void()> step = std::move(state.steps.front());
    state.steps.pop_front();
    step();
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        runWaitingSteps();
        return;
    }
    QMetaObject::invokeMethod(
        application, [] { runWaitingSteps(); }, Qt::QueuedConnection);
}

// Runs on the worker that opened the module; nothing once the transport has ended.
void prepareTransport() {
    Ending& state = ending();
    const std::lock_guard lock(state.mutex);
    if (state.ended) return;
    state.engine =
        networkModule().table<Engine>(kEntryPoint, kInterfaceVersion, QStringLiteral("network"));
    if (state.engine != nullptr) state.engine->prepare();
}

}  // namespace

namespace {

// Opens the module on a worker (or waits for the opening under way), then runs the waiting steps.
void openForWaitingSteps() {
    Waiting& state = waiting();
    if (state.opening || state.running) return;
    state.opening = true;
    // An opening under way already (started ahead) makes this one wait for it, then report.
    networkModule().openInBackground(
        [](bool) {
            waiting().opening = false;
            runWaitingSteps();
        },
        prepareTransport);
}

}  // namespace

void openTransportAhead() {
    Waiting& state = waiting();
    state.held = false;
    if (!state.steps.empty()) {
        openForWaitingSteps();
        return;
    }
    networkModule().openInBackground([](bool) {}, prepareTransport);
}

void holdUntilOpenedAhead() {
    waiting().held = true;
}

void whenTransportReady(std::function<void()> step) {
    Waiting& state = waiting();
    // Steps still waiting go first.
    if (networkModule().isOpen() && !state.running && !state.held) {
        step();
        return;
    }
    state.steps.push_back(std::move(step));
    if (!state.held) openForWaitingSteps();
}

Engine* transport() {
    Ending& state = ending();
    {
        const std::lock_guard lock(state.mutex);
        if (state.ended) return nullptr;
        if (state.engine != nullptr) return state.engine;
    }
    // Opened here (or waited for) outside the lock, which the worker's start needs meanwhile.
    static Engine* const engine =
        networkModule().table<Engine>(kEntryPoint, kInterfaceVersion, QStringLiteral("network"));
    const std::lock_guard lock(state.mutex);
    if (state.ended) return nullptr;
    state.engine = engine;
    return engine;
}

void endTransport() {
    Engine* engine = nullptr;
    {
        Ending& state = ending();
        const std::lock_guard lock(state.mutex);
        if (state.ended) return;
        state.ended = true;
        engine = state.engine;
    }
    // An engine taken by either side is ended: its thread, started by now if ever, with it. A
    // module still opening finds the transport ended and starts nothing.
    if (engine != nullptr) engine->shutdown();
}

}  // namespace foundation::net
