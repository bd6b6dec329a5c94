/*
 * Records the microphone into an MP3 file, encoding on a worker thread so that neither the main
 * thread nor the sample callback waits for it. Sample buffers become tasks in the worker's queue,
 * and closing the file is queued behind them. A limit or write failure found on the worker is sent
 * back to the main thread, which ends the recording and tells the owner through `onStop` or
 * `onError`.
 */
#include "platform/av/AudioRecorder.h"

#include "platform/av/AudioSession.h"
#include "platform/av/Mp3Writer.h"
#include "platform/device/MicrophoneSource.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace av {

const QString AudioRecorder::kSessionCategoryFailed =
    QStringLiteral("为AVAudioSession设置Category失败");
const QString AudioRecorder::kSessionActivationFailed = QStringLiteral("Active AVAudioSession失败");
const QString AudioRecorder::kFileCreationFailed = QStringLiteral("为音频输入建立文件失败");
const QString AudioRecorder::kInputQueueFailed = QStringLiteral("音频输入队列初始化失败");
const QString AudioRecorder::kWriteFailed = QStringLiteral("写入文件失败");
const QString AudioRecorder::kCloseFailed = QStringLiteral("为音频输入关闭文件失败");

namespace {

// Runs a call on the main thread later, unless the recorder is gone by then.
void onMain(const std::weak_ptr<bool>& alive, std::function<void()> call) {
    QCoreApplication* const app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app,
        [alive, call = std::move(call)] {
            // Checked when the call runs, not when it is queued, so a recorder destroyed in
            // between is never touched. This relies on the recorder being destroyed on the main
            // thread.
            if (alive.lock()) call();
        },
        Qt::QueuedConnection);
}

}  // namespace

// The microphone (main thread) and the writer with the thread that encodes into it. The writer
// is touched only by the worker while recording, and by the main thread only when the worker is
// idle (before a start, after `finish` waited).
struct AudioRecorder::Worker {
    Worker(QString path, double maxSeconds, std::int64_t maxBytes)
        : writer(std::move(path), maxSeconds, maxBytes), thread([this] { run(); }) {}

    ~Worker() {
        {
            const std::lock_guard lock(mutex);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    void post(std::function<void()> task) {
        {
            const std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        wake.notify_all();
    }

    /// Runs a task on the worker and waits for it.
    void runAndWait(const std::function<void()>& task) {
        // These locals may be captured by reference because the wait below outlasts the task.
        // Tasks run in order, so everything posted earlier is done by then too. Calling this from
        // the worker itself would deadlock.
        std::mutex doneMutex;
        std::condition_variable doneSignal;
        bool done = false;
        post([&] {
            task();
            const std::lock_guard lock(doneMutex);
            done = true;
            // Signalled with the lock held, so the waiter cannot return and destroy the condition
            // variable while it is still in use.
            doneSignal.notify_all();
        });
        std::unique_lock lock(doneMutex);
        doneSignal.wait(lock, [&] { return done; });
    }

    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return quit || !tasks.empty(); });
                // Quitting takes effect only once the queue is empty, so tasks already posted
                // still run before the destructor's join returns.
                if (tasks.empty()) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            // Run without the lock, so new buffers can be posted while one is being encoded.
            task();
        }
    }

    device::MicrophoneSource microphone;
    Mp3Writer writer;
    double lastSeconds = 0;  // the encoder's count of the last finished recording
    bool dropping = false;   // worker: a limit or a failure ended the writing
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool quit = false;
    // Declared last: the thread starts in the constructor and uses the members above, which must
    // exist by then.
    std::thread thread;
};

AudioRecorder::AudioRecorder(QString filePath, double maxSeconds, std::int64_t maxBytes)
    : path_(std::move(filePath)),
      worker_(std::make_shared<Worker>(path_, maxSeconds, maxBytes)),
      alive_(std::make_shared<bool>(true)) {}

AudioRecorder::~AudioRecorder() {
    // `finish` rather than `stop`, so a failed close does not call `onError` from the destructor.
    if (recording_) finish();
}

bool AudioRecorder::record() {
    if (recording_) stop();
    AudioSession::setCategory(QStringLiteral("playAndRecord"));
    QString reason;
    if (!AudioSession::setActive(true, &reason)) {
        foundation::logLine(QStringLiteral("recorder: %1").arg(reason));
        fail(kSessionActivationFailed);
        return false;
    }
    worker_->dropping = false;
    if (!worker_->writer.open()) {
        AudioSession::setActive(false);
        fail(kFileCreationFailed);
        return false;
    }
    const std::weak_ptr<bool> alive = alive_;
    const bool started = worker_->microphone.start(
        kSampleRate, kBufferSeconds,
        [this](const std::vector<std::int16_t>& samples) { buffer(samples); }, &reason);
    // `recording_` is still false, so `fail` will not call `finish`; the file and session are
    // released by hand here.
    if (!started) {
        foundation::logLine(QStringLiteral("recorder: %1").arg(reason));
        worker_->writer.close();
        AudioSession::setActive(false);
        fail(kInputQueueFailed);
        return false;
    }
    recording_ = true;
    interruption_ = foundation::NotificationCenter::defaultCenter().observe(
        kAudioSessionInterruptionNotification, [this](const foundation::Notification& note) {
            // Only state 1 ends the recording; a missing state reads as 0 and is ignored.
            if (note.userInfo.value(QStringLiteral("state")).toUInt() == 1) stopByItself();
        });
    return true;
}

void AudioRecorder::buffer(const std::vector<std::int16_t>& samples) {
    const std::weak_ptr<bool> alive = alive_;
    Worker* const worker = worker_.get();
    // The samples are copied into the task, which runs after the callback has returned. On the
    // worker, `this` is only passed along, and is used on the main thread after the `alive` check.
    worker_->post([this, worker, alive, samples] {
        if (worker->dropping) return;
        const Mp3Writer::WriteResult result =
            worker->writer.write(samples.data(), static_cast<int>(samples.size()));
        if (result == Mp3Writer::WriteResult::Written) return;
        // Buffers still queued behind this one are skipped, so the limit or failure is reported
        // once per recording.
        worker->dropping = true;
        if (result == Mp3Writer::WriteResult::LimitReached) {
            onMain(alive, [this] { stopByItself(); });
        } else {
            onMain(alive, [this] { fail(kWriteFailed); });
        }
    });
}

bool AudioRecorder::finish() {
    interruption_ = {};
    worker_->microphone.stop();
    bool closed = true;
    Worker* const worker = worker_.get();
    // The microphone is stopped first, then the close waits its turn behind the buffers already
    // queued, so the tail of the recording reaches the file.
    worker_->runAndWait([worker, &closed] {
        closed = worker->writer.close();
        worker->lastSeconds = worker->writer.secondsWritten();
    });
    recording_ = false;
    AudioSession::setActive(false);
    return closed;
}

void AudioRecorder::stop() {
    if (!recording_) return;
    if (!finish()) fail(kCloseFailed);
}

void AudioRecorder::stopByItself() {
    // The call may have been queued before an ordinary `stop`; `onStop` is then not called.
    if (!recording_) return;
    stop();
    if (onStop) onStop();
}

void AudioRecorder::fail(const QString& message) {
    // The result of closing is dropped here, so the owner hears only the first error. `onError`
    // comes last, when the recorder is already idle.
    if (recording_) {
        finish();
    }
    foundation::logLine(QStringLiteral("recorder: %1").arg(message));
    if (onError) onError(message);
}

// Updated by `finish`, so during a recording this is still the previous one's length, or 0 for the
// first.
double AudioRecorder::recordedSeconds() const {
    return worker_->lastSeconds;
}

int AudioRecorder::bitRate() const {
    return worker_->writer.bitRate();
}

}  // namespace av
