// The media engine's module (libzovelle_av.so): the players on GStreamer's playbin, behind the
// abstract classes of platform/av/MediaEngine.h. Needs no symbol of the program that opens it.
//
// Each movie gets a pipeline of its own. Taking another movie, stopping or destroying a player
// never waits for a pipeline to stop: the pipeline is cut off from its player (its messages and
// frames are dropped from then on) and handed to the pipeline worker, a thread that takes it
// down to the null state and releases it. Every state change of every pipeline is made there, in
// the order asked, so that a pipeline is taken down only once its start is done, and the main
// thread never waits for one. The engine's end waits until every pipeline is down, so that no
// source still reads while the process ends.

#include "platform/av/MediaEngine.h"
#include "platform/av/engine/HttpSource.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace av::engine {
namespace {

// The frames' layout: 32 bits a pixel, blue first in memory, opaque (videoconvert fills alpha),
// which is QImage's premultiplied ARGB as it is: the player draws it without converting it.
constexpr char kFrameCaps[] = "video/x-raw,format=BGRA";

/// Changes the pipelines' states on a thread of its own, in the order asked: starting, pausing,
/// seeking, and taking a pipeline down to the null state and releasing it. State changes can
/// wait (a sound sink opening its device, a source closing its connection), and the main thread
/// never does. What is handed to it before the process ends is done before it ends.
class PipelineWorker {
  public:
    static PipelineWorker& shared() {
        static PipelineWorker instance;
        return instance;
    }

    /// Moves the pipeline to `state`.
    void setState(GstElement* pipeline, GstState state) {
        post(pipeline, [state](GstElement* p) { gst_element_set_state(p, state); });
    }

    /// Seeks the pipeline to `milliseconds`, with a flush and nothing else: a demuxer starts
    /// from the key frame before the position and the new segment from the position itself, so
    /// the pictures and sound before it are decoded and dropped and playing starts where asked;
    /// a parser of a stream without an index (MP3) reckons the byte to start from. Neither
    /// "accurate" (such a parser then reads every byte up to the position, minutes of a long
    /// programme on a slow link) nor "key unit" (it starts at the key frame, seconds before).
    /// `starting` runs on the worker with the seek's sequence number just before the seek is
    /// made, `made` after, with whether the pipeline took it.
    ///
    /// A slider asks for a seek at every step of a drag, tens of them a second, each a flush and
    /// a new request to the source. The pipeline gets one at a time: a seek is made once the one
    /// before has settled (the pipeline has its first data from the new position again) and no
    /// sooner than `kSeekSpacing` after it; until then the latest seek asked waits here, and a
    /// newer one replaces it, as it replaces one still queued. A seek that never settles holds
    /// the next one no longer than `kSeekSettleLimit`. From the moment a seek is queued until it
    /// is made, the next one waits too.
    void seek(GstElement* pipeline, qint64 milliseconds, std::function<void(guint32)> starting,
              std::function<void(bool)> made) {
        Step step = [this, milliseconds, starting = std::move(starting),
                     made = std::move(made)](GstElement* p) {
            GstEvent* const event =
                gst_event_new_seek(1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET,
                                   std::max<qint64>(0, milliseconds) * GST_MSECOND,
                                   GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
            starting(gst_event_get_seqnum(event));
            {
                // Before the seek is sent: the pipeline may settle before the call returns.
                const std::lock_guard lock(mutex_);
                if (Seeking* const seeking = seekingOf(p)) {
                    seeking->made = Clock::now();
                    seeking->settled = false;
                    seeking->inFlight = false;
                }
            }
            const bool taken = gst_element_send_event(p, event) != FALSE;
            if (!taken) settled(p);
            made(taken);
        };
        {
            const std::lock_guard lock(mutex_);
            const bool replaced = dropQueuedSeeks(pipeline);
            Seeking* seeking = seekingOf(pipeline);
            if (seeking == nullptr) {
                seeking = &seeking_.emplace_back();
                seeking->pipeline = GST_ELEMENT(gst_object_ref(pipeline));
            }
            if (replaced) seeking->inFlight = false;  // the queued one is never made
            if (seeking->waiting || seeking->inFlight || !seeking->settled ||
                Clock::now() < seeking->made + kSeekSpacing) {
                seeking->waiting = std::move(step);
            } else {
                seeking->inFlight = true;
                queue_.push_back({GST_ELEMENT(gst_object_ref(pipeline)), std::move(step), true});
            }
        }
        wake_.notify_one();
    }

    /// Any thread: the pipeline has settled after a seek (its asynchronous state change is
    /// done), so the seek waiting for it may be made.
    void settled(GstElement* pipeline) {
        {
            const std::lock_guard lock(mutex_);
            Seeking* const seeking = seekingOf(pipeline);
            if (seeking == nullptr || seeking->settled) return;
            seeking->settled = true;
        }
        wake_.notify_one();
    }

    /// Takes the pipeline down and releases the caller's reference to it.
    void retire(GstElement* pipeline) {
        {
            // A seek of a pipeline going down is of no use.
            const std::lock_guard lock(mutex_);
            dropQueuedSeeks(pipeline);
            std::erase_if(seeking_, [pipeline](const Seeking& seeking) {
                if (seeking.pipeline != pipeline) return false;
                gst_object_unref(seeking.pipeline);
                return true;
            });
        }
        post(pipeline, [](GstElement* p) { gst_element_set_state(p, GST_STATE_NULL); });
        gst_object_unref(pipeline);
    }

    /// Waits until everything handed over is done.
    void drain() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

  private:
    using Step = std::function<void(GstElement*)>;
    using Clock = std::chrono::steady_clock;

    static constexpr auto kSeekSpacing = std::chrono::milliseconds(100);
    static constexpr auto kSeekSettleLimit = std::chrono::seconds(1);

    // The seeks of a pipeline that has been asked for one, until it is retired.
    struct Seeking {
        GstElement* pipeline = nullptr;  // a reference of its own
        Clock::time_point made;          // when the latest seek was sent
        bool settled = true;             // whether the pipeline has settled since
        bool inFlight = false;           // a seek is queued or being made
        Step waiting;                    // the seek asked since, if any
    };

    // With the mutex held.
    Seeking* seekingOf(GstElement* pipeline) {
        const auto found =
            std::find_if(seeking_.begin(), seeking_.end(),
                         [pipeline](const Seeking& s) { return s.pipeline == pipeline; });
        return found != seeking_.end() ? &*found : nullptr;
    }

    // With the mutex held: whether there was one.
    bool dropQueuedSeeks(GstElement* pipeline) {
        return std::erase_if(queue_, [pipeline](const Task& task) {
                   if (task.pipeline != pipeline || !task.seek) return false;
                   gst_object_unref(task.pipeline);
                   return true;
               }) > 0;
    }

    // With the mutex held: queues the waiting seeks whose time has come, and says when the next
    // of the others may be made.
    std::optional<Clock::time_point> releaseWaitingSeeks() {
        const auto now = Clock::now();
        std::optional<Clock::time_point> next;
        for (Seeking& seeking : seeking_) {
            if (!seeking.waiting || seeking.inFlight) continue;
            const auto due =
                seeking.settled ? seeking.made + kSeekSpacing : seeking.made + kSeekSettleLimit;
            if (now < due) {
                next = next ? std::min(*next, due) : due;
                continue;
            }
            seeking.inFlight = true;
            queue_.push_back({GST_ELEMENT(gst_object_ref(seeking.pipeline)),
                              std::exchange(seeking.waiting, nullptr), true});
        }
        return next;
    }

    PipelineWorker() : thread_([this] { run(); }) {}
    ~PipelineWorker() {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    struct Task {
        GstElement* pipeline;  // a reference of the task's own until it has run
        Step step;
        bool seek = false;
    };

    void post(GstElement* pipeline, Step step, bool seek = false) {
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back({GST_ELEMENT(gst_object_ref(pipeline)), std::move(step), seek});
        }
        wake_.notify_one();
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            const auto next = releaseWaitingSeeks();
            if (queue_.empty()) {
                if (quit_) return;
                if (next) {
                    wake_.wait_until(lock, *next);
                } else {
                    wake_.wait(lock);
                }
                continue;
            }
            Task task = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            task.step(task.pipeline);
            gst_object_unref(task.pipeline);
            lock.lock();
            busy_ = false;
            if (queue_.empty()) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Task> queue_;
    std::vector<Seeking> seeking_;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

class VideoFrame final : public Frame {
  public:
    explicit VideoFrame(GstSample* sample) : sample_(sample) {}
    ~VideoFrame() override { gst_sample_unref(sample_); }
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    [[nodiscard]] QImage toImage() const override {
        GstVideoInfo info;
        if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample_))) return {};
        GstBuffer* const buffer = gst_sample_get_buffer(sample_);
        GstVideoFrame frame;
        if (buffer == nullptr || !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            return {};
        }
        const QImage view(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                          GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                          GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
                          QImage::Format_ARGB32_Premultiplied);
        QImage image = view.copy();  // the buffer goes back to the pipeline
        gst_video_frame_unmap(&frame);
        return image;
    }

  private:
    GstSample* sample_;
};

// What the pipelines' threads share with their player: the events and the object on the main
// thread that receives them. Each pipeline carries its number; only the player's current one
// is heard.
class PipelinePlayer;

struct Link {
    std::mutex mutex;
    QObject* context = nullptr;  // null once the events end
    PipelinePlayer* player = nullptr;
    PlayerEvents events;
    quint64 current = 0;  // the number of the player's pipeline
    // The latest seek of the current pipeline the worker began (0: none yet), the sequence
    // number of the latest one the pipeline took, and of the one before it.
    quint64 seekBegun = 0;
    guint32 seekSeqnum = GST_SEQNUM_INVALID;
    guint32 seekSeqnumBefore = GST_SEQNUM_INVALID;
};

// What a pipeline's bus and sink know of their player; freed with the bus or the sink.
struct Tag {
    std::shared_ptr<Link> link;
    quint64 number = 0;
};

void freeTag(gpointer tag) {
    delete static_cast<Tag*>(tag);
}

using MessagePtr = std::shared_ptr<GstMessage>;

// The players there are, and whether the engine has ended (main thread).
std::set<PipelinePlayer*>& players() {
    static auto* const all = new std::set<PipelinePlayer*>();  // also for players ending late
    return *all;
}
bool gEnded = false;

class PipelinePlayer final : public Player {
  public:
    PipelinePlayer(PlayerEvents events, bool withSound)
        : link_(std::make_shared<Link>()), withSound_(withSound) {
        context_ = new QObject();
        link_->context = context_;
        link_->player = this;
        link_->events = std::move(events);
        players().insert(this);
    }

    ~PipelinePlayer() override {
        players().erase(this);
        end();
    }

    /// No more events, and the pipeline goes.
    void end() {
        stopEvents();
        retire();
    }
    PipelinePlayer(const PipelinePlayer&) = delete;
    PipelinePlayer& operator=(const PipelinePlayer&) = delete;

    void setSource(const QUrl& url) override {
        retire();
        source_ = url;
        duration_ = 0;
        pendingSeek_ = -1;
        setState(PlaybackState::Stopped);
        if (url.isEmpty()) {
            setStatus(MediaStatus::NoMedia);
            return;
        }
        // Loaded ahead, as far as its first picture, so that play starts at once.
        if (build()) PipelineWorker::shared().setState(pipeline_, GST_STATE_PAUSED);
    }

    void play() override {
        if (source_.isEmpty()) return;
        if (status_ == MediaStatus::EndOfMedia) retire();  // played again from the start
        if (pipeline_ == nullptr && !build()) return;
        PipelineWorker::shared().setState(pipeline_, GST_STATE_PLAYING);
        setState(PlaybackState::Playing);
    }

    void pause() override {
        if (source_.isEmpty()) return;
        if (pipeline_ == nullptr && !build()) return;
        PipelineWorker::shared().setState(pipeline_, GST_STATE_PAUSED);
        setState(PlaybackState::Paused);
    }

    void stop() override {
        if (pipeline_ == nullptr && state_ == PlaybackState::Stopped) return;
        retire();
        pendingSeek_ = -1;
        setState(PlaybackState::Stopped);
        switch (status_) {
            case MediaStatus::Buffering:
            case MediaStatus::Buffered:
            case MediaStatus::Stalled:
            case MediaStatus::EndOfMedia:
                setStatus(MediaStatus::Loaded);
                break;
            default:
                break;
        }
    }

    void loopForever() override { loop_ = true; }

    [[nodiscard]] qint64 position() const override {
        gint64 nanoseconds = 0;
        if (pipeline_ == nullptr ||
            !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &nanoseconds)) {
            return 0;
        }
        return nanoseconds / GST_MSECOND;
    }

    void setPosition(qint64 milliseconds) override {
        if (pipeline_ == nullptr || !prerolled_) {
            pendingSeek_ = milliseconds;
            return;
        }
        seek(milliseconds);
        // The flush takes the pipeline back from its end: a play from here plays on from there.
        if (status_ == MediaStatus::EndOfMedia) setStatus(MediaStatus::Loaded);
    }

    [[nodiscard]] MediaStatus mediaStatus() const override { return status_; }
    [[nodiscard]] PlaybackState playbackState() const override { return state_; }

    [[nodiscard]] double bufferedFraction() const override {
        if (pipeline_ == nullptr) return -1;
        GstQuery* const query = gst_query_new_buffering(GST_FORMAT_PERCENT);
        double fraction = -1;
        if (gst_element_query(pipeline_, query)) {
            GstFormat format = GST_FORMAT_UNDEFINED;
            gint64 start = -1;
            gint64 stop = -1;
            gst_query_parse_buffering_range(query, &format, &start, &stop, nullptr);
            // A queue downloading the media lists what it holds; the first range counts.
            if (gst_query_get_n_buffering_ranges(query) > 0)
                gst_query_parse_nth_buffering_range(query, 0, &start, &stop);
            if (format == GST_FORMAT_PERCENT && stop >= 0) {
                fraction = std::clamp(static_cast<double>(stop) / GST_FORMAT_PERCENT_MAX, 0.0, 1.0);
            }
        }
        gst_query_unref(query);
        return fraction;
    }

    void stopEvents() override {
        {
            const std::lock_guard lock(link_->mutex);
            link_->context = nullptr;
            link_->events = {};
        }
        delete context_;  // drops the messages and frames still queued for it
        context_ = nullptr;
    }

  private:
    // A new pipeline for the source, with this player's sinks; false (and a failure reported)
    // when GStreamer lacks its elements.
    bool build() {
        if (gEnded) return false;
        GstElement* const pipeline = gst_element_factory_make("playbin", nullptr);
        GstElement* const video = gst_element_factory_make("appsink", nullptr);
        GstElement* const audio =
            gst_element_factory_make(withSound_ ? "autoaudiosink" : "fakesink", nullptr);
        if (pipeline == nullptr || video == nullptr || audio == nullptr) {
            for (GstElement* element : {pipeline, video, audio}) {
                if (element != nullptr) gst_object_unref(gst_object_ref_sink(element));
            }
            setStatus(MediaStatus::Invalid);
            emitFailed(false);
            return false;
        }
        if (!withSound_) g_object_set(audio, "sync", TRUE, nullptr);
        GstCaps* const caps = gst_caps_from_string(kFrameCaps);
        g_object_set(video, "caps", caps, "max-buffers", 2, "drop", TRUE, "sync", TRUE, nullptr);
        gst_caps_unref(caps);
        const quint64 number = ++numbers_;
        {
            const std::lock_guard lock(link_->mutex);
            link_->current = number;
            link_->seekBegun = 0;
            link_->seekSeqnum = GST_SEQNUM_INVALID;
            link_->seekSeqnumBefore = GST_SEQNUM_INVALID;
        }
        seeksAsked_ = 0;
        latestSeekMade_ = true;
        endHeld_ = false;
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &PipelinePlayer::sampleArrived;
        callbacks.new_preroll = &PipelinePlayer::prerollArrived;
        gst_app_sink_set_callbacks(GST_APP_SINK(video), &callbacks, new Tag{link_, number},
                                   freeTag);
        const QByteArray uri = source_.toEncoded();
        g_object_set(pipeline, "uri", uri.constData(), "video-sink", video, "audio-sink", audio,
                     nullptr);
        GstBus* const bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, &PipelinePlayer::busMessage, new Tag{link_, number}, freeTag);
        gst_object_unref(bus);
        pipeline_ = pipeline;
        prerolled_ = false;
        setStatus(MediaStatus::Loading);
        return true;
    }

    // Cuts the pipeline off from this player and hands it to the worker to take down.
    void retire() {
        if (pipeline_ == nullptr) return;
        {
            const std::lock_guard lock(link_->mutex);
            link_->current = 0;
        }
        PipelineWorker::shared().retire(std::exchange(pipeline_, nullptr));
        prerolled_ = false;
    }

    void seek(qint64 milliseconds) {
        const quint64 asked = ++seeksAsked_;
        latestSeekMade_ = false;
        PipelineWorker::shared().seek(
            pipeline_, milliseconds,
            [link = link_, number = numbers_, asked](guint32 seqnum) {
                const std::lock_guard lock(link->mutex);
                if (link->current != number) return;
                link->seekBegun = asked;
                link->seekSeqnumBefore = std::exchange(link->seekSeqnum, seqnum);
            },
            // The main thread hears whether the pipeline took it.
            [link = link_, number = numbers_, asked](bool taken) {
                const std::lock_guard lock(link->mutex);
                if (link->current != number) return;
                if (!taken) link->seekSeqnum = link->seekSeqnumBefore;
                if (link->context == nullptr) return;
                QMetaObject::invokeMethod(
                    link->context,
                    [player = link->player, number, asked, taken] {
                        player->seekMade(number, asked, taken);
                    },
                    Qt::QueuedConnection);
            });
    }

    // Main thread: whether an end of stream belongs to a segment a later seek replaced. A seek
    // asked and not yet begun flushes whatever ended; a seek begun starts a segment whose end
    // carries its sequence number (or a later one), so an end numbered before it is of the
    // segment before.
    [[nodiscard]] bool endReplaced(GstMessage* message) const {
        if (seeksAsked_ == 0) return false;
        const std::lock_guard lock(link_->mutex);
        if (link_->seekBegun != seeksAsked_) return true;
        return link_->seekSeqnum != GST_SEQNUM_INVALID &&
               gst_util_seqnum_compare(gst_message_get_seqnum(message), link_->seekSeqnum) < 0;
    }

    // A pipeline thread: the picture the pipeline pauses on as it starts or after a seek is shown
    // at once, as a video sink shows it, not only once playing reaches its time.
    static GstFlowReturn prerollArrived(GstAppSink* sink, gpointer data) {
        return frameArrived(gst_app_sink_pull_preroll(sink), data);
    }

    static GstFlowReturn sampleArrived(GstAppSink* sink, gpointer data) {
        return frameArrived(gst_app_sink_pull_sample(sink), data);
    }

    // A pipeline thread: a frame goes to the handler there, or to the main thread.
    static GstFlowReturn frameArrived(GstSample* sample, gpointer data) {
        if (sample == nullptr) return GST_FLOW_OK;
        const auto frame = std::make_shared<const VideoFrame>(sample);
        const Tag& tag = *static_cast<Tag*>(data);
        Link& link = *tag.link;
        const std::lock_guard lock(link.mutex);
        if (link.context == nullptr || link.current != tag.number || !link.events.frame) {
            return GST_FLOW_OK;
        }
        if (!link.events.framesOnMainThread) {
            link.events.frame(frame);
            return GST_FLOW_OK;
        }
        QMetaObject::invokeMethod(
            link.context,
            [weak = std::weak_ptr<Link>(tag.link), number = tag.number, frame] {
                const auto alive = weak.lock();
                if (!alive || alive->current != number || !alive->events.frame) return;
                const auto handler = alive->events.frame;
                handler(frame);
            },
            Qt::QueuedConnection);
        return GST_FLOW_OK;
    }

    // Any thread: the pipeline's messages are handled on the main thread, if still wanted. A
    // message the handler drops is the handler's to release: one left unreleased holds its
    // source, and so kept every pipeline taken down whole (about a megabyte each).
    static GstBusSyncReply busMessage(GstBus*, GstMessage* message, gpointer data) {
        const MessagePtr owned(message, gst_message_unref);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE &&
            GST_IS_ELEMENT(GST_MESSAGE_SRC(message))) {
            PipelineWorker::shared().settled(GST_ELEMENT(GST_MESSAGE_SRC(message)));
        }
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ERROR:
            case GST_MESSAGE_EOS:
            case GST_MESSAGE_ASYNC_DONE:
            case GST_MESSAGE_BUFFERING:
            case GST_MESSAGE_DURATION_CHANGED:
            case GST_MESSAGE_STATE_CHANGED:
                break;
            default:
                return GST_BUS_DROP;
        }
        const Tag& tag = *static_cast<Tag*>(data);
        Link& link = *tag.link;
        const std::lock_guard lock(link.mutex);
        if (link.context == nullptr || link.current != tag.number) return GST_BUS_DROP;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STATE_CHANGED &&
            GST_OBJECT_PARENT(GST_MESSAGE_SRC(message)) != nullptr) {
            return GST_BUS_DROP;  // only the pipeline's own state counts
        }
        // The call is dropped with the context, which goes before the player does.
        QMetaObject::invokeMethod(
            link.context,
            [player = link.player, number = tag.number, held = owned] {
                player->handle(number, held.get());
            },
            Qt::QueuedConnection);
        return GST_BUS_DROP;
    }

  public:
    // Main thread.
    void handle(quint64 number, GstMessage* message) {
        if (pipeline_ == nullptr || number != numbers_) return;
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ERROR: {
                GError* error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                // What the content itself is; a stream that merely stopped flowing (its source
                // failed) is not.
                const bool format = error != nullptr && error->domain == GST_STREAM_ERROR &&
                                    error->code != GST_STREAM_ERROR_FAILED;
                if (error != nullptr) g_error_free(error);
                emitFailed(format);
                if (pipeline_ != nullptr && number == numbers_) setStatus(MediaStatus::Invalid);
                break;
            }
            case GST_MESSAGE_EOS:
                if (endReplaced(message)) {
                    // Held until the seek that replaces it is made: one the pipeline refuses
                    // replaces nothing.
                    if (!latestSeekMade_) endHeld_ = true;
                    break;
                }
                reachedEnd();
                break;
            case GST_MESSAGE_ASYNC_DONE:
                if (!prerolled_) {
                    prerolled_ = true;
                    if (pendingSeek_ >= 0) seek(std::exchange(pendingSeek_, -1));
                }
                updateDuration();
                if (status_ == MediaStatus::Loading) setStatus(MediaStatus::Loaded);
                break;
            case GST_MESSAGE_BUFFERING: {
                gint percent = 100;
                gst_message_parse_buffering(message, &percent);
                if (state_ == PlaybackState::Playing) {
                    setStatus(percent < 100 ? MediaStatus::Buffering : MediaStatus::Buffered);
                }
                break;
            }
            case GST_MESSAGE_DURATION_CHANGED:
                updateDuration();
                break;
            case GST_MESSAGE_STATE_CHANGED: {
                if (GST_MESSAGE_SRC(message) != GST_OBJECT(pipeline_)) break;
                GstState now = GST_STATE_NULL;
                gst_message_parse_state_changed(message, nullptr, &now, nullptr);
                if (now == GST_STATE_PLAYING && status_ != MediaStatus::EndOfMedia) {
                    setStatus(MediaStatus::Buffered);
                }
                break;
            }
            default:
                break;
        }
    }

    // Main thread: the pipeline took the seek, or refused it.
    void seekMade(quint64 number, quint64 asked, bool taken) {
        if (pipeline_ == nullptr || number != numbers_ || asked != seeksAsked_) return;
        latestSeekMade_ = true;
        if (std::exchange(endHeld_, false) && !taken) reachedEnd();
    }

  private:
    void reachedEnd() {
        if (loop_) {
            seek(0);
            return;
        }
        setStatus(MediaStatus::EndOfMedia);
        setState(PlaybackState::Stopped);
    }

    void updateDuration() {
        gint64 nanoseconds = 0;
        if (pipeline_ == nullptr ||
            !gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &nanoseconds) ||
            nanoseconds <= 0) {
            return;
        }
        const qint64 milliseconds = nanoseconds / GST_MSECOND;
        if (milliseconds == duration_) return;
        duration_ = milliseconds;
        if (const auto changed = events().durationChanged) changed(milliseconds);
    }

    void setStatus(MediaStatus status) {
        if (status == status_) return;
        status_ = status;
        if (const auto changed = events().mediaStatusChanged) changed();
    }

    void setState(PlaybackState state) {
        if (state == state_) return;
        state_ = state;
        if (const auto changed = events().playbackStateChanged) changed();
    }

    void emitFailed(bool formatError) {
        if (const auto failed = events().failed) failed(formatError);
    }

    // The events as they stand (empty once they ended); called on the main thread only, where
    // they are changed.
    [[nodiscard]] PlayerEvents events() const {
        const std::lock_guard lock(link_->mutex);
        return link_->context != nullptr ? link_->events : PlayerEvents{};
    }

    std::shared_ptr<Link> link_;
    QObject* context_ = nullptr;  // the main thread's receiver of messages and frames
    bool withSound_ = false;
    QUrl source_;
    GstElement* pipeline_ = nullptr;  // the current movie's, or null
    quint64 numbers_ = 0;             // the number of the latest pipeline
    quint64 seeksAsked_ = 0;          // the seeks asked of the latest pipeline
    bool latestSeekMade_ = true;      // whether the latest of them was made (or refused)
    bool endHeld_ = false;            // an end held until then
    bool prerolled_ = false;
    bool loop_ = false;
    qint64 duration_ = 0;
    qint64 pendingSeek_ = -1;  // a position asked for before the pipeline could seek
    MediaStatus status_ = MediaStatus::NoMedia;
    PlaybackState state_ = PlaybackState::Stopped;
};

class PipelineEngine final : public Engine {
  public:
    std::unique_ptr<Player> createPlayer(PlayerEvents events, bool withSound) override {
        return std::make_unique<PipelinePlayer>(std::move(events), withSound);
    }

    void shutdown() override {
        gEnded = true;
        for (PipelinePlayer* player : players()) player->end();
        PipelineWorker::shared().drain();
    }
};

}  // namespace
}  // namespace av::engine

extern "C" __attribute__((visibility("default"))) av::engine::Engine* zovelle_media_engine(
    int interfaceVersion) {
    if (interfaceVersion != av::engine::kInterfaceVersion) return nullptr;
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        if (error != nullptr) g_error_free(error);
        return nullptr;
    }
    av::engine::registerHttpSource();
    static av::engine::PipelineEngine engine;
    (void)av::engine::PipelineWorker::shared();  // made before the engine is used, ended after it
    return &engine;
}
