/*
 * Keeps scheduled tasks in a map ordered by due time and runs them from its front. On the real
 * clock a single Qt timer is armed for the earliest task, and each change to the map rearms it; on
 * the virtual clock that timer stays stopped and only `advance` runs tasks. `Timer` sits on top:
 * each run of a repeating timer schedules the next one as a fresh task. Nothing here locks, so all
 * of it belongs on the main thread.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/StallWatch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace foundation {

namespace {

qint64 monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

RunLoop& RunLoop::main() {
    static RunLoop* instance = new RunLoop();  // lives for the process, never destroyed
    return *instance;
}

RunLoop::RunLoop() {
    // The wall clock is read once and paired with a monotonic reading; `now` adds only monotonic
    // time, so a later change of the system's clock cannot make due times jump.
    realOrigin_ = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    monotonicOriginNs_ = monotonicNs();
}

double RunLoop::now() const {
    if (virtual_) return virtualNow_;
    return realOrigin_ + static_cast<double>(monotonicNs() - monotonicOriginNs_) / 1e9;
}

RunLoop::TaskId RunLoop::schedule(double delaySeconds, Task task, double period) {
    const TaskId id = nextId_++;
    // A negative delay counts as 0. Tasks with the same due time run in the order of their ids,
    // that is, as scheduled.
    const double due = now() + std::max(0.0, delaySeconds);
    tasks_.emplace(Key{due, id}, std::move(task));
    dueById_.emplace(id, due);
    if (period > 0.0) periodById_.emplace(id, period);
    rearm();
    return id;
}

void RunLoop::cancel(TaskId id) {
    const auto it = dueById_.find(id);
    if (it == dueById_.end()) return;
    // The map is keyed by due time and id, so the exact due time stored at scheduling is needed to
    // find the task.
    tasks_.erase(Key{it->second, id});
    dueById_.erase(it);
    periodById_.erase(id);
    rearm();
}

bool RunLoop::isScheduled(TaskId id) const {
    return dueById_.count(id) != 0;
}

std::optional<double> RunLoop::nextDueIn() const {
    if (tasks_.empty()) return std::nullopt;
    return std::max(0.0, tasks_.begin()->first.due - now());
}

std::optional<double> RunLoop::nextDueIn(double period) const {
    for (const auto& [key, task] : tasks_) {
        const auto step = periodById_.find(key.id);
        // With a `period` of 0.5, the step of a one-second timer is passed over, while a one-shot
        // task has no entry in `periodById_` and always counts.
        if (step != periodById_.end() && step->second > period) continue;
        return std::max(0.0, key.due - now());
    }
    return std::nullopt;
}

void RunLoop::useVirtualClock(double startUnixSeconds) {
    // `nextId_` is not reset, so an id kept from before the switch cannot cancel a task scheduled
    // after it.
    tasks_.clear();
    dueById_.clear();
    periodById_.clear();
    virtual_ = true;
    virtualNow_ = startUnixSeconds;
    rearm();
}

void RunLoop::useRealClock() {
    tasks_.clear();
    dueById_.clear();
    periodById_.clear();
    virtual_ = false;
    rearm();
}

void RunLoop::advance(double seconds) {
    if (!virtual_) return;
    const double target = virtualNow_ + std::max(0.0, seconds);
    while (!tasks_.empty() && tasks_.begin()->first.due <= target) {
        // Taken out before it runs, so the task may schedule or cancel others freely. The front is
        // looked up afresh each round: a one-second repeating timer started at 0 fires at 1, 2 and
        // 3 in a single `advance(3)`.
        auto node = tasks_.extract(tasks_.begin());
        dueById_.erase(node.key().id);
        periodById_.erase(node.key().id);
        virtualNow_ = std::max(virtualNow_, node.key().due);
        node.mapped()();
    }
    virtualNow_ = target;
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > static_cast<qint64>(realTimeoutSeconds * 1000.0)) return false;
        QEventLoop loop;
        // Ends the inner loop after about 2 ms even when no event arrives, so that `done` and the
        // time-out are checked again.
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void RunLoop::runDueTasks() {
    const double current = now();
    // Tasks scheduled while running (delay 0) wait for the next turn, so a task that
    // reschedules itself cannot starve the event loop.
    const TaskId lastId = nextId_;
    while (!tasks_.empty() && tasks_.begin()->first.due <= current &&
           tasks_.begin()->first.id < lastId) {
        auto node = tasks_.extract(tasks_.begin());
        dueById_.erase(node.key().id);
        periodById_.erase(node.key().id);
        {
            const stalls::Task timing(node.mapped().target_type());
            node.mapped()();
        }
        // `current` came from the real clock and no longer compares with the new due times; the
        // switch has already stopped the wake-up.
        if (virtual_) return;  // a task switched clocks
    }
    rearm();
}

void RunLoop::rearm() {
    // Without an application object tasks just stay in the map; the first rearm after it exists
    // arms the wake-up for them.
    if (virtual_ || QCoreApplication::instance() == nullptr) {
        if (wakeUp_ != nullptr) wakeUp_->stop();
        return;
    }
    if (wakeUp_ == nullptr) {
        wakeUp_ = new QTimer(QCoreApplication::instance());
        // It goes with the application; timers stopped later (objects that outlive it, on the
        // way out of the process) find none.
        QObject::connect(wakeUp_, &QObject::destroyed, [this] { wakeUp_ = nullptr; });
        wakeUp_->setSingleShot(true);
        wakeUp_->setTimerType(Qt::PreciseTimer);
        QObject::connect(wakeUp_, &QTimer::timeout, [this] { runDueTasks(); });
    }
    if (tasks_.empty()) {
        wakeUp_->stop();
        return;
    }
    const double wait = std::max(0.0, tasks_.begin()->first.due - now());
    // Rounds up to whole milliseconds, so the wake-up does not come just before the task is due:
    // 10.2 ms becomes 11, while 10.0 stays 10. The cap of one day keeps the value within an int;
    // waking early for a later task merely rearms.
    wakeUp_->start(static_cast<int>(std::min(wait * 1000.0 + 0.999, 24.0 * 3600 * 1000)));
}

// Shared so that a running step can keep it alive while the callback destroys the timer.
struct Timer::State {
    double interval = 0.0;
    bool repeats = false;
    double due = 0.0;
    RunLoop::TaskId task = 0;
    std::function<void()> fire;
};

Timer::Timer() : state_(std::make_shared<State>()) {}

Timer::~Timer() {
    stop();
}

void Timer::start(double intervalSeconds, bool repeats, std::function<void()> fire) {
    stop();
    state_->interval = std::max(0.0, intervalSeconds);
    state_->repeats = repeats;
    state_->fire = std::move(fire);
    state_->due = RunLoop::main().now() + state_->interval;
    std::weak_ptr<State> weak = state_;
    // The scheduled step re-arms itself for repeating timers; it holds the state weakly, so a
    // destroyed timer's step does nothing.
    struct Step {
        static void run(const std::weak_ptr<State>& weak) {
            const auto state = weak.lock();
            if (!state) return;
            // This task has left the run loop, so a one-shot timer already reads as inactive
            // inside its callback.
            state->task = 0;
            if (state->repeats) {
                const double now = RunLoop::main().now();
                const double step = state->interval > 0.0 ? state->interval : 0.001;
                // Counts from the previous due time, so lateness does not add up, and skips missed
                // fires. With a step of 1, due at 10 and run at 13.2, it passes 11 and 12 and
                // stops at 13, which runs at once; the one after is 14. The virtual clock skips
                // none.
                do {
                    state->due += step;
                } while (state->due <= now - step * 0.5 && !RunLoop::main().isVirtual());
                // Scheduled before the callback runs, so that a `stop` or `start` inside it
                // cancels this next step.
                state->task = RunLoop::main().schedule(
                    state->due - now, [weak] { run(weak); }, step);
            }
            const auto fire = state->fire;  // the callback may stop or destroy the timer
            if (fire) {
                const stalls::Task timing(fire.target_type());
                fire();
            }
        }
    };
    state_->task = RunLoop::main().schedule(
        state_->interval, [weak] { Step::run(weak); }, repeats ? state_->interval : 0.0);
}

void Timer::stop() {
    // Zero means no task, as the run loop's ids start at 1.
    if (state_->task != 0) {
        RunLoop::main().cancel(state_->task);
        state_->task = 0;
    }
}

bool Timer::isActive() const {
    return state_->task != 0;
}

double Timer::interval() const {
    return state_->interval;
}

std::unique_ptr<Timer> Timer::scheduled(double intervalSeconds, bool repeats,
                                        std::function<void()> fire) {
    auto timer = std::make_unique<Timer>();
    timer->start(intervalSeconds, repeats, std::move(fire));
    return timer;
}

}  // namespace foundation
