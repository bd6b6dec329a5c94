#include "platform/foundation/StallWatch.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessClock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

namespace foundation::stalls {

namespace {

constexpr int kMaxSamples = 8;
constexpr int kFramesPerSample = 48;
constexpr int kFramesShown = 16;
constexpr int kDeliveriesShown = 3;
constexpr double kTaskShownMs = 5.0;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double msBetween(qint64 from, qint64 to) {
    return static_cast<double>(to - from) / 1e6;
}

struct DeliveryRecord {
    QString what;
    double ms;
};

struct TaskRecord {
    const std::type_info* what;
    double ms;
};

// Written by the main thread only, except the atomics, which the sampling thread reads, and the
// samples, which the signal handler writes on the main thread.
bool gWatching = false;
double gThresholdMs = 50.0;
pthread_t gMainThread{};
std::atomic<qint64> gTurnStart{0};  // 0 while the loop waits
std::atomic<int> gSampleCount{0};
std::array<std::array<void*, kFramesPerSample>, kMaxSamples> gSamples{};
std::array<int, kMaxSamples> gSampleDepths{};
int gDepth = 0;  // deliveries nested on the main thread
std::vector<DeliveryRecord> gDeliveries;
std::vector<TaskRecord> gTasks;

// Runs on the main thread, in the signal the sampling thread sends.
void takeSample(int) {
    const int slot = gSampleCount.load(std::memory_order_relaxed);
    if (slot >= kMaxSamples) return;
    gSampleDepths[slot] = backtrace(gSamples[slot].data(), kFramesPerSample);
    gSampleCount.store(slot + 1, std::memory_order_release);
}

QString demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && text ? text.get() : name);
}

// A frame as "function" when the module exports its name, else as "module+0xoffset" (which
// addr2line turns into a name with the module's debug information).
QString describeFrame(void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(address), 0, 16);
    }
    if (info.dli_sname != nullptr) {
        QString name = demangled(info.dli_sname);
        if (name.size() > 120) name = name.left(117) + QStringLiteral("...");
        return name;
    }
    const auto offset =
        reinterpret_cast<quintptr>(address) - reinterpret_cast<quintptr>(info.dli_fbase);
    // A return address points after its call: one byte back names the call's line.
    return QStringLiteral("%1+0x%2").arg(QString::fromLocal8Bit(info.dli_fname),
                                         QString::number(offset - 1, 16));
}

QString describeDelivery(int type, const char* receiverClass, const char* parentClass) {
    const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    QString text = typeName != nullptr ? QString::fromLatin1(typeName) : QString::number(type);
    text += QStringLiteral(" to ") + QString::fromLatin1(receiverClass);
    if (parentClass != nullptr) {
        text += QStringLiteral(" (in ") + QString::fromLatin1(parentClass) + QStringLiteral(")");
    }
    return text;
}

void beginTurn() {
    if (gTurnStart.load(std::memory_order_relaxed) != 0) return;
    gDeliveries.clear();
    gTasks.clear();
    gSampleCount.store(0, std::memory_order_release);
    gTurnStart.store(nowNs(), std::memory_order_release);
}

void endTurn() {
    const qint64 start = gTurnStart.exchange(0);
    if (start == 0) return;
    const double ms = msBetween(start, nowNs());
    if (ms < gThresholdMs) return;
    const double at = processMilliseconds() - ms;
    std::sort(gDeliveries.begin(), gDeliveries.end(),
              [](const DeliveryRecord& a, const DeliveryRecord& b) { return a.ms > b.ms; });
    QStringList deliveries;
    for (std::size_t i = 0; i < gDeliveries.size() && i < kDeliveriesShown; ++i) {
        deliveries << QStringLiteral("%1 %2 ms")
                          .arg(gDeliveries[i].what)
                          .arg(gDeliveries[i].ms, 0, 'f', 1);
    }
    QStringList tasks;
    for (const TaskRecord& task : gTasks) {
        tasks
            << QStringLiteral("%1 %2 ms").arg(demangled(task.what->name())).arg(task.ms, 0, 'f', 1);
    }
    logLine(QStringLiteral("stall: %1 ms turn from %2 ms after start; events: %3; tasks: %4")
                .arg(ms, 0, 'f', 1)
                .arg(at, 0, 'f', 0)
                .arg(deliveries.isEmpty() ? QStringLiteral("none")
                                          : deliveries.join(QStringLiteral(", ")))
                .arg(tasks.isEmpty() ? QStringLiteral("none") : tasks.join(QStringLiteral(", "))));
    const int samples = std::min(gSampleCount.load(std::memory_order_acquire), kMaxSamples);
    for (int s = 0; s < samples; ++s) {
        QStringList frames;
        // The first frames are this file's handler and the signal's return trampoline.
        for (int f = 2; f < gSampleDepths[s] && frames.size() < kFramesShown; ++f) {
            frames << describeFrame(gSamples[s][f]);
        }
        logLine(QStringLiteral("stall sample %1/%2: %3")
                    .arg(s + 1)
                    .arg(samples)
                    .arg(frames.join(QStringLiteral(" < "))));
    }
}

// The sampling thread: while a turn runs past half the threshold, it asks the main thread for
// a sample of its stack every half threshold. It lives as long as the process.
void sampleLongTurns() {
    const auto step = std::chrono::milliseconds(5);
    const qint64 spacing = static_cast<qint64>(gThresholdMs / 2 * 1e6);
    qint64 lastTurn = 0;
    qint64 lastSample = 0;
    for (;;) {
        std::this_thread::sleep_for(step);
        const qint64 turn = gTurnStart.load(std::memory_order_acquire);
        if (turn == 0) continue;
        const qint64 now = nowNs();
        if (turn != lastTurn) {
            lastTurn = turn;
            lastSample = turn;
        }
        if (now - lastSample < spacing) continue;
        if (gSampleCount.load(std::memory_order_relaxed) >= kMaxSamples) continue;
        lastSample = now;
        pthread_kill(gMainThread, SIGPROF);
    }
}

}  // namespace

void startFromEnvironment() {
    if (gWatching || QCoreApplication::instance() == nullptr) return;
    bool valid = false;
    const double threshold = qEnvironmentVariable("ZOVELLE_STALL_LOG").toDouble(&valid);
    if (!valid || threshold <= 0) return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr) return;
    gThresholdMs = threshold;
    gMainThread = pthread_self();
    gWatching = true;
    // The unwinder loads its library on first use, which is not safe inside a signal.
    std::array<void*, 4> warmUp{};
    (void)backtrace(warmUp.data(), static_cast<int>(warmUp.size()));
    struct sigaction action {};
    action.sa_handler = takeSample;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &action, nullptr);
    // Signals to the main thread only: the sampling thread and every thread made after it
    // leave SIGPROF blocked.
    sigset_t profiling;
    sigemptyset(&profiling);
    sigaddset(&profiling, SIGPROF);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &profiling, &previous);
    std::thread(sampleLongTurns).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // A loop nested in a delivery (one waiting for a script's answer) waits as the outer one
    // does, handling input and drawing frames meanwhile: its wait ends a turn too.
    QObject::connect(
        dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [] { beginTurn(); },
        Qt::DirectConnection);
    QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] { endTurn(); },
        Qt::DirectConnection);
    logLine(QStringLiteral("stall watch: main-thread turns over %1 ms are logged").arg(threshold));
}

bool watching() {
    return gWatching;
}

void mark(const QString& what) {
    if (!gWatching) return;
    logLine(QStringLiteral("stall mark: %1 at %2 ms after start")
                .arg(what)
                .arg(processMilliseconds(), 0, 'f', 0));
}

Delivery::Delivery(QObject* receiver, QEvent* event) {
    if (!gWatching || !pthread_equal(pthread_self(), gMainThread)) return;
    counted_ = true;
    beginTurn();  // also in a nested loop, whose wait ended the turn before
    if (gDepth++ != 0) return;
    start_ = nowNs();
    // Class names only (static text): the receiver may be gone once the event is handled.
    receiverClass_ = receiver->metaObject()->className();
    if (const QObject* parent = receiver->parent())
        parentClass_ = parent->metaObject()->className();
    type_ = static_cast<int>(event->type());
}

Delivery::~Delivery() {
    if (!counted_) return;
    --gDepth;
    if (start_ == 0) return;
    // Its part in this turn: a nested loop's wait may have ended the turn it began in.
    const qint64 turn = gTurnStart.load(std::memory_order_relaxed);
    const double ms = msBetween(turn != 0 ? std::max(start_, turn) : start_, nowNs());
    // Short deliveries explain no stall.
    if (ms >= 1.0)
        gDeliveries.push_back({describeDelivery(type_, receiverClass_, parentClass_), ms});
}

Task::Task(const std::type_info& what) : what_(&what) {
    if (gWatching && pthread_equal(pthread_self(), gMainThread)) start_ = nowNs();
}

Task::~Task() {
    if (start_ == 0) return;
    const qint64 turn = gTurnStart.load(std::memory_order_relaxed);
    const double ms = msBetween(turn != 0 ? std::max(start_, turn) : start_, nowNs());
    if (ms >= kTaskShownMs) gTasks.push_back({what_, ms});
}

}  // namespace foundation::stalls
