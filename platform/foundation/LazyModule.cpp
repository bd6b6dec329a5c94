/*
 * Makes one attempt per module object to open a shared library and keeps the outcome, success or
 * failure, in a state block guarded by a mutex. A direct symbol lookup and a background opening
 * both go through the same locked routine, so whichever comes first does the work and the other
 * waits, then reads the result. The background path runs on the global thread pool, shares
 * ownership of the state while it works, and posts its report to the application's event loop.
 */
#include "platform/foundation/LazyModule.h"

#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QMetaObject>
#include <QThreadPool>

#include <mutex>

namespace foundation {

struct LazyModule::State {
    QString fileName;
    mutable std::mutex mutex;  // held for the whole opening: a second opener waits for it
    QLibrary library;
    bool tried = false;
    bool open = false;
    QString error;
    double milliseconds = 0;

    // Where the module may be: beside the program, then where the build put it. The program's
    // folder is known before the application object exists too (a module opened ahead).
    QStringList candidates() const {
        QStringList paths;
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        if (!program.isEmpty()) paths << QFileInfo(program).absolutePath() + u'/' + fileName;
#ifdef ZOVELLE_MODULE_DIR
        paths << QStringLiteral(ZOVELLE_MODULE_DIR) + u'/' + fileName;
#endif
        return paths;
    }

    // Opens the module once; the caller holds the mutex.
    bool openLocked() {
        // A failed attempt counts as well: later calls return false without looking at the disk
        // again, even if the file has appeared since.
        if (tried) return open;
        tried = true;
        QElapsedTimer clock;
        clock.start();
        QStringList problems;
        for (const QString& path : candidates()) {
            if (!QFileInfo::exists(path)) continue;
            library.setFileName(path);
            library.setLoadHints(QLibrary::PreventUnloadHint);
            if (library.load()) {
                open = true;
                break;
            }
            problems << library.errorString();
        }
        milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!open) {
            // Candidates that don't exist add no problem, so an empty list here means no file was
            // there to load; otherwise the loader's own messages are joined.
            if (problems.isEmpty()) problems << QStringLiteral("%1 not found").arg(fileName);
            error = problems.join(QStringLiteral("; "));
        }
        return open;
    }
};

LazyModule::LazyModule(QString fileName) : state_(std::make_shared<State>()) {
    state_->fileName = std::move(fileName);
}

LazyModule::~LazyModule() = default;

void* LazyModule::resolve(const char* symbol) {
    const std::lock_guard lock(state_->mutex);
    if (!state_->openLocked()) return nullptr;
    QFunctionPointer function = state_->library.resolve(symbol);
    if (function == nullptr) {
        // A missing symbol leaves the module open, so other entry points still resolve; only the
        // error text changes.
        state_->error = QStringLiteral("%1: no entry point %2")
                            .arg(state_->library.fileName(), QString::fromLatin1(symbol));
        return nullptr;
    }
    return reinterpret_cast<void*>(function);
}

void LazyModule::openInBackground(std::function<void(bool opened)> opened,
                                  std::function<void()> onWorker) {
    const std::weak_ptr<State> weak = state_;
    const auto report = [weak, opened = std::move(opened)](bool ok) {
        QCoreApplication* application = QCoreApplication::instance();
        // Without an application object there is no event loop to post to, and the completion is
        // dropped.
        if (application == nullptr) return;
        QMetaObject::invokeMethod(
            application,
            [weak, opened, ok] {
                if (!weak.expired() && opened) opened(ok);
            },
            Qt::QueuedConnection);
    };
    // The state stays alive for the thread's work even when the module object goes meanwhile.
    QThreadPool::globalInstance()->start([state = state_, report, onWorker = std::move(onWorker)] {
        bool ok = false;
        {
            const std::lock_guard lock(state->mutex);
            ok = state->openLocked();
        }
        // Runs after the lock is released, because the hook may call `resolve`, which takes the
        // same non-recursive mutex and would deadlock. It comes before the report so that the
        // completion finds its work done.
        if (ok && onWorker) onWorker();
        report(ok);
    });
}

bool LazyModule::isOpen() const {
    // Tries the lock instead of waiting, so a caller never stalls behind an opening; false can
    // therefore also mean that another thread held the mutex just then.
    const std::unique_lock lock(state_->mutex, std::try_to_lock);
    return lock.owns_lock() && state_->open;
}

void LazyModule::logMissingTable(const QString& what, bool stale) const {
    logLine(QStringLiteral("%1 unavailable: %2")
                .arg(what, stale ? QStringLiteral("a module of another build") : errorString()));
}

QString LazyModule::errorString() const {
    const std::lock_guard lock(state_->mutex);
    return state_->error;
}

// Waits for an opening under way, unlike `isOpen`. A failed attempt is timed too.
double LazyModule::openingMilliseconds() const {
    const std::lock_guard lock(state_->mutex);
    return state_->milliseconds;
}

}  // namespace foundation
