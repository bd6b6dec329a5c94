#pragma once
// A module of our own (a shared library built beside the program) opened on first use instead of
// at start, so that a start that never needs it never maps it. Heavy libraries (the web engine,
// multimedia) live behind such modules; the module exports C entry points that the program
// resolves by name. A module is opened once per process and never closed: the libraries behind
// it start threads and exit handlers that outlive any closing.
//
// Opening may happen on the calling thread (`resolve`) or ahead of time on a thread of its own
// (`openInBackground`): mapping and relocating a large library set touches nothing of the
// program, so the main thread stays free meanwhile. Calling into the module is the caller's own
// business (usually the main thread's).

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace foundation {

class LazyModule {
  public:
    /// `fileName` is looked for beside the program first, then where the build put it (for
    /// programs that run from elsewhere in the build tree, the tests).
    explicit LazyModule(QString fileName);
    ~LazyModule();
    LazyModule(const LazyModule&) = delete;
    LazyModule& operator=(const LazyModule&) = delete;

    /// Opens the module if it is not open yet (waiting for an opening under way on another
    /// thread) and resolves an entry point; null when the module cannot be opened or lacks the
    /// symbol (`errorString` says why). Any thread.
    [[nodiscard]] void* resolve(const char* symbol);

    /// The table (or object) that the module's one versioned entry point hands out
    /// (`Table* entryPoint(int version)`, `Table` const-qualified or not); null when the module
    /// cannot be opened or was built for another version, which is logged as "<what>
    /// unavailable: <why>". Any thread; callers keep the table (it lives as long as the process).
    template <typename Table>
    [[nodiscard]] Table* table(const char* entryPoint, int version, const QString& what) {
        using Entry = Table* (*)(int);
        const auto entry = reinterpret_cast<Entry>(resolve(entryPoint));
        Table* found = entry != nullptr ? entry(version) : nullptr;
        if (found == nullptr) logMissingTable(what, entry != nullptr);
        return found;
    }

    /// Opens the module on a thread of its own. `opened` then runs on the main thread, with
    /// whether the module opened, unless the module object has gone by then. An open module
    /// calls `opened` at the next turn of the event loop. `onWorker`, when given, runs on that
    /// thread first, once the module is open (to ready there what the module's first use needs).
    void openInBackground(std::function<void(bool opened)> opened,
                          std::function<void()> onWorker = nullptr);

    /// Whether the module is open (false while a background opening is under way).
    [[nodiscard]] bool isOpen() const;
    /// Why the module could not be opened (empty while it could).
    [[nodiscard]] QString errorString() const;
    /// Milliseconds the opening took (0 before it ended), on whichever thread it ran.
    [[nodiscard]] double openingMilliseconds() const;

  private:
    void logMissingTable(const QString& what, bool stale) const;

    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace foundation
