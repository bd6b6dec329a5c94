#pragma once
// The usage-analytics client. This machine reaches no analytics service: the stand-in keeps the
// calls the application makes (start, events with labels, timed events) in a record that the
// log and tests can read, and appends each event as one JSON line to "analytics.jsonl" in the
// data folder.

#include <QString>

#include <vector>

namespace kits {

class Analytics {
  public:
    struct Event {
        QString name;
        QString label;
        double seconds = 0;  ///< duration of a timed event; 0 for a plain one
    };

    static Analytics& shared();

    /// Starts the client with the application key and version.
    void start(const QString& appKey, const QString& version, bool crashReporting);
    [[nodiscard]] bool isStarted() const { return started_; }
    /// Records an event with a label.
    void event(const QString& name, const QString& label = {});
    /// Starts and ends a timed event; an event begun with a label is ended with the same label.
    void beginEvent(const QString& name, const QString& label = {});
    void endEvent(const QString& name, const QString& label = {});

    [[nodiscard]] const std::vector<Event>& recordedEvents() const { return events_; }
    void clearRecord() { events_.clear(); }

    /// The event log's file: one JSON object {"name", "label", "seconds"} a line.
    [[nodiscard]] static QString eventLogFile();

  private:
    void record(const Event& event);

    bool started_ = false;
    std::vector<Event> events_;
    struct Open {
        QString name;
        QString label;
        double start = 0;
    };
    std::vector<Open> open_;
};

}  // namespace kits
