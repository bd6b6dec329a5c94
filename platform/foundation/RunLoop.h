#pragma once
// The main run loop's clock and its scheduled tasks. Every timer, delayed call and animation of
// the application runs through it, so tests can swap the real clock for a virtual one and
// advance it instead of sleeping.

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

class QTimer;

namespace foundation {

class RunLoop {
  public:
    using TaskId = quint64;
    using Task = std::function<void()>;

    /// The main thread's run loop, created on first use.
    static RunLoop& main();

    /// The current time in Unix seconds (with fraction), from the real or the virtual clock.
    [[nodiscard]] double now() const;

    /// Runs the task once, after the delay in seconds (0 = as soon as the loop runs again).
    /// `period` > 0 marks the task as a step of a timer that repeats every `period` seconds.
    TaskId schedule(double delaySeconds, Task task, double period = 0.0);
    /// Forgets a scheduled task; unknown or already run ids are ignored.
    void cancel(TaskId id);
    [[nodiscard]] bool isScheduled(TaskId id) const;
    /// Seconds until the next scheduled task, or nothing when none is scheduled.
    [[nodiscard]] std::optional<double> nextDueIn() const;
    /// The same, passing over the steps of repeating timers slower than `period`: such a timer
    /// is always due again, and how soon depends only on where in its period one looks.
    [[nodiscard]] std::optional<double> nextDueIn(double period) const;

    /// Switches to a virtual clock that stands at the given Unix time until advanced. Drops every
    /// scheduled task.
    void useVirtualClock(double startUnixSeconds = 1767225600.0);
    /// Returns to the real clock. Drops every scheduled task.
    void useRealClock();
    [[nodiscard]] bool isVirtual() const { return virtual_; }

    /// Virtual clock only: moves time forward, running every task that falls due on the way in
    /// the order of their due times, each with the clock set to its due time.
    void advance(double seconds);

    /// Processes real events (network answers, sockets) until `done` holds or the real time-out
    /// passes; returns whether `done` held. Scheduled tasks run only on the real clock.
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds);

  private:
    RunLoop();
    void runDueTasks();
    void rearm();

    struct Key {
        double due;
        TaskId id;
        bool operator<(const Key& other) const {
            return due < other.due || (due == other.due && id < other.id);
        }
    };

    std::map<Key, Task> tasks_;
    std::unordered_map<TaskId, double> dueById_;
    std::unordered_map<TaskId, double> periodById_;  ///< the steps of repeating timers
    TaskId nextId_ = 1;
    bool virtual_ = false;
    double virtualNow_ = 0.0;
    double realOrigin_ = 0.0;
    qint64 monotonicOriginNs_ = 0;
    QTimer* wakeUp_ = nullptr;  ///< a child of the application; null once that is gone
};

/// A one-shot or repeating timer on the main run loop. It stops when it is destroyed, so a
/// timer kept as a member never fires into a dead owner. A repeating timer's next fire time is
/// the previous fire time plus the interval.
class Timer {
  public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    /// Starts (or restarts) the timer.
    void start(double intervalSeconds, bool repeats, std::function<void()> fire);
    /// Stops the timer; a stopped timer does not fire again until started.
    void stop();
    [[nodiscard]] bool isActive() const;
    [[nodiscard]] double interval() const;

    /// Convenience: a timer started at once.
    static std::unique_ptr<Timer> scheduled(double intervalSeconds, bool repeats,
                                            std::function<void()> fire);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace foundation
