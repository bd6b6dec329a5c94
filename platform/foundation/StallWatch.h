#pragma once
// Watches the main thread for turns of its event loop that run longer than a threshold and logs
// each with what ran in it: the longest event deliveries (the event and its receiver), the run
// loop's tasks and timers that took long (named by their callable's type), and samples of the
// main thread's stack taken while the turn went on. Off unless the environment variable
// ZOVELLE_STALL_LOG gives the threshold in milliseconds; scripts/stall-bench.sh reads the lines.
// A turn is the time from the loop waking up to its next wait, or from the first event delivered
// outside the loop's wait to that wait; the wait of a loop nested in a delivery counts as a wait.

#include <QString>
#include <QtGlobal>

#include <typeinfo>

class QEvent;
class QObject;

namespace foundation::stalls {

/// Starts watching when ZOVELLE_STALL_LOG is set; called on the main thread once the
/// application object exists. Later calls do nothing.
void startFromEnvironment();

/// Whether stalls are being watched.
[[nodiscard]] bool watching();

/// Logs, while stalls are watched, that something a benchmark waits for has happened:
/// "stall mark: <what> at <ms> ms after start".
void mark(const QString& what);

/// Times one event's delivery on the main thread (the application's notify makes one).
class Delivery {
  public:
    Delivery(QObject* receiver, QEvent* event);
    ~Delivery();
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

  private:
    qint64 start_ = 0;  ///< set for a delivery outside any other
    const char* receiverClass_ = nullptr;
    const char* parentClass_ = nullptr;
    int type_ = 0;
    bool counted_ = false;
};

/// Times one task of the run loop, named after the type of what it calls.
class Task {
  public:
    explicit Task(const std::type_info& what);
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

  private:
    const std::type_info* what_;
    qint64 start_ = 0;
};

}  // namespace foundation::stalls
