// A bare GStreamer pipeline, the reference the media benchmarks measure the client against: a
// program that links GStreamer alone, so playbin picks GStreamer's own HTTP source (the client's
// source is registered only by its media module, which this process never loads). The pipeline
// is playbin with frames to an application sink (BGRA, at most two buffers queued, the older
// dropped) and sound to the automatic sink, or to a clocked fake sink where no sound device
// opens. Run by hand or by the benchmarks:
//
//   zovelle-bare-pipeline start [--warm] URL
//       one start: "source: <factory>", "started at <s>", then "first frame after <ms> ms, at
//       <s>" (<s>: seconds of the wall clock, to compare with a host's request log). With
//       --warm, the URL is first played to its first frame and taken down, unmeasured, so that
//       the start is timed with GStreamer's libraries loaded, as in a program that played before.
//   zovelle-bare-pipeline seek [--flags flush|accurate|key-unit] [--tolerance MS]
//                         URL START_MS TARGET_MS [TARGET_MS...]
//       plays URL until its position passes START_MS, then seeks to each target in turn (the
//       flags: flush alone by default; accurate and key-unit add theirs to it) and prints
//       "seek T: playing at target after X ms, landed at Y ms": X from the seek until the
//       position, read every 5 ms once the seek has settled (the pipeline's asynchronous state
//       change done), is at least T less the tolerance (default 1000 ms) and has moved on since
//       the reading before; Y the first position read once it settled. A target not playing
//       within 30 s prints "seek T: no play within 30 s". Each target is followed by 1 s of play.
//   zovelle-bare-pipeline switch URL1 URL2 [URL3...]
//       channel switches as a plain program makes them, on commands read from standard input:
//       "block FIRST COUNT" starts channel FIRST (of the URLs, taken round), unmeasured, waits for
//       its first frame, then switches COUNT times to the next channel: the old pipeline is taken
//       down to the null state (which waits for its threads), timed, and a new one started, timed
//       to its first frame; one line "switch <teardown ms> <first frame ms>" each, then "done"
//       (the last pipeline down), or "failed <what>". "quit" (or the input's end) ends.
//
// Every mode also prints "source: <factory>" for the HTTP source playbin made (the first
// pipeline's only, in switch mode). Exit status 0, or 1 when a frame or a target never came.

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFrameTimeout = 60;  // seconds; a content server makes a channel on first use
constexpr double kSeekTimeout = 30;
constexpr auto kPositionInterval = std::chrono::milliseconds(5);
constexpr auto kFramePoll = std::chrono::microseconds(200);

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double wallSeconds() {
    return static_cast<double>(g_get_real_time()) / 1e6;
}

// Whether the automatic sound sink finds a device that opens; asked once, before anything is
// timed.
bool soundDeviceOpens() {
    static const bool opens = [] {
        GstElement* const probe = gst_element_factory_make("autoaudiosink", nullptr);
        if (probe == nullptr) return false;
        gst_object_ref_sink(probe);
        bool opens = gst_element_set_state(probe, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        // Without a device that opens, the automatic sink stands a fake sink in.
        GstIterator* const children = gst_bin_iterate_elements(GST_BIN(probe));
        GValue child = G_VALUE_INIT;
        while (gst_iterator_next(children, &child) == GST_ITERATOR_OK) {
            GstElementFactory* const factory =
                gst_element_get_factory(GST_ELEMENT(g_value_get_object(&child)));
            if (factory && g_str_equal(gst_plugin_feature_get_name(factory), "fakesink"))
                opens = false;
            g_value_reset(&child);
        }
        g_value_unset(&child);
        gst_iterator_free(children);
        gst_element_set_state(probe, GST_STATE_NULL);
        gst_object_unref(probe);
        return opens;
    }();
    return opens;
}

// One playbin, playing from its construction and taken down to the null state by its
// destruction.
class Pipeline {
  public:
    Pipeline(const std::string& uri, bool reportSource) : reportSource_(reportSource) {
        pipeline_ = gst_element_factory_make("playbin", nullptr);
        GstElement* const video = gst_element_factory_make("appsink", nullptr);
        GstElement* const audio =
            gst_element_factory_make(soundDeviceOpens() ? "autoaudiosink" : "fakesink", nullptr);
        if (!soundDeviceOpens()) g_object_set(audio, "sync", TRUE, nullptr);
        GstCaps* const caps = gst_caps_from_string("video/x-raw,format=BGRA");
        g_object_set(video, "caps", caps, "max-buffers", 2, "drop", TRUE, nullptr);
        gst_caps_unref(caps);
        GstAppSinkCallbacks callbacks{};
        // The first frame is the one the pipeline pauses on as it starts (its preroll), which a
        // video sink shows at once, or else the first one played.
        callbacks.new_preroll = [](GstAppSink* sink, gpointer data) {
            if (GstSample* sample = gst_app_sink_pull_preroll(sink)) gst_sample_unref(sample);
            static_cast<Pipeline*>(data)->noteFrame();
            return GST_FLOW_OK;
        };
        callbacks.new_sample = [](GstAppSink* sink, gpointer data) {
            if (GstSample* sample = gst_app_sink_pull_sample(sink)) gst_sample_unref(sample);
            static_cast<Pipeline*>(data)->noteFrame();
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(video), &callbacks, this, nullptr);
        g_signal_connect(pipeline_, "source-setup", G_CALLBACK(sourceSetup), this);
        g_object_set(pipeline_, "uri", uri.c_str(), "video-sink", video, "audio-sink", audio,
                     nullptr);
        bus_ = gst_element_get_bus(pipeline_);
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    ~Pipeline() {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(bus_);
        gst_object_unref(pipeline_);
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    void noteFrame() {
        if (framed_.load()) return;
        firstFrameWall_.store(wallSeconds());
        framed_.store(true);
    }

    /// Waits for the first frame; false on an error or after the timeout.
    [[nodiscard]] bool waitForFrame() {
        const auto start = Clock::now();
        while (!framed_.load()) {
            if (!drainBus() || msSince(start) > kFrameTimeout * 1000) return false;
            std::this_thread::sleep_for(kFramePoll);
        }
        return true;
    }

    /// Wall-clock seconds of the first frame (0 before it).
    [[nodiscard]] double firstFrameWall() const { return firstFrameWall_.load(); }

    /// The position in milliseconds, or nothing while the pipeline cannot say.
    [[nodiscard]] std::optional<double> positionMs() const {
        gint64 position = 0;
        if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &position) || position < 0)
            return std::nullopt;
        return static_cast<double>(position) / 1e6;
    }

    /// Seeks to the position; false when the pipeline refuses.
    [[nodiscard]] bool seek(double targetMs, GstSeekFlags flags) {
        settled_ = false;
        return gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, flags,
                                       static_cast<gint64>(targetMs * GST_MSECOND));
    }

    /// Whether the last seek's state change is done (read after drainBus()).
    [[nodiscard]] bool settled() const { return settled_; }

    /// Takes the messages queued on the bus; false once an error came.
    bool drainBus() {
        while (GstMessage* message = gst_bus_pop(bus_)) {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE) settled_ = true;
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                GError* error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                std::fprintf(stderr, "pipeline error: %s\n", error ? error->message : "?");
                g_clear_error(&error);
                failed_ = true;
            }
            gst_message_unref(message);
        }
        return !failed_;
    }

  private:
    static void sourceSetup(GstElement*, GstElement* source, gpointer data) {
        if (!static_cast<Pipeline*>(data)->reportSource_) return;
        GstElementFactory* const factory = gst_element_get_factory(source);
        std::printf("source: %s\n",
                    factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "?");
        std::fflush(stdout);
    }

    GstElement* pipeline_ = nullptr;
    GstBus* bus_ = nullptr;
    const bool reportSource_;
    std::atomic<bool> framed_{false};
    std::atomic<double> firstFrameWall_{0};
    bool settled_ = true;
    bool failed_ = false;
};

// Plays for the duration, keeping the bus drained; false on an error.
bool playFor(Pipeline& pipeline, double ms) {
    const auto start = Clock::now();
    while (msSince(start) < ms) {
        if (!pipeline.drainBus()) return false;
        std::this_thread::sleep_for(kPositionInterval);
    }
    return true;
}

int start(const std::string& uri, bool warm) {
    const bool sound = soundDeviceOpens();
    if (warm) {
        Pipeline warming(uri, false);
        if (!warming.waitForFrame()) {
            std::printf("no frame within %.0f s\n", kFrameTimeout);
            return 1;
        }
    }
    const auto begun = Clock::now();
    std::printf("started at %.6f\n", wallSeconds());
    std::fflush(stdout);
    Pipeline pipeline(uri, true);
    if (!pipeline.waitForFrame()) {
        std::printf("no frame within %.0f s\n", kFrameTimeout);
        return 1;
    }
    std::printf("first frame after %.1f ms, at %.6f%s\n", msSince(begun), pipeline.firstFrameWall(),
                sound ? "" : " (no sound device: fake sound sink)");
    return 0;
}

int seek(const std::string& uri, double startMs, const std::vector<double>& targets,
         GstSeekFlags flags, double toleranceMs) {
    Pipeline pipeline(uri, true);
    const auto begun = Clock::now();
    for (;;) {
        if (!pipeline.drainBus()) return 1;
        if (const auto position = pipeline.positionMs(); position && *position >= startMs) break;
        if (msSince(begun) > kFrameTimeout * 1000) {
            std::printf("no play to %.0f ms within %.0f s\n", startMs, kFrameTimeout);
            return 1;
        }
        std::this_thread::sleep_for(kPositionInterval);
    }
    int missed = 0;
    for (const double target : targets) {
        const auto asked = Clock::now();
        if (!pipeline.seek(target, flags)) {
            std::printf("seek %.0f: refused\n", target);
            ++missed;
            continue;
        }
        std::optional<double> landed;
        std::optional<double> previous;  // read after the seek settled
        std::optional<double> playing;
        while (!playing && msSince(asked) < kSeekTimeout * 1000) {
            std::this_thread::sleep_for(kPositionInterval);
            if (!pipeline.drainBus()) return 1;
            const auto position = pipeline.positionMs();
            if (!pipeline.settled() || !position) continue;
            if (!landed) landed = position;
            if (previous && *position > *previous && *position >= target - toleranceMs)
                playing = msSince(asked);
            previous = position;
        }
        if (playing) {
            std::printf("seek %.0f: playing at target after %.1f ms, landed at %.0f ms\n", target,
                        *playing, *landed);
        } else {
            std::printf("seek %.0f: no play within %.0f s\n", target, kSeekTimeout);
            ++missed;
        }
        std::fflush(stdout);
        if (!playFor(pipeline, 1000)) return 1;
    }
    return missed == 0 ? 0 : 1;
}

// One block of switches over the URLs from `first` on; the answer's lines go to standard output.
bool switchBlock(const std::vector<std::string>& uris, int first, int count, bool& reportSource) {
    const auto uri = [&](int i) { return uris[static_cast<std::size_t>(i) % uris.size()]; };
    auto current = std::make_unique<Pipeline>(uri(first), reportSource);
    reportSource = false;
    if (!current->waitForFrame()) {
        std::printf("failed no frame from channel %d\n", first);
        return false;
    }
    for (int i = first + 1; i <= first + count; ++i) {
        auto clock = Clock::now();
        current.reset();
        const double teardown = msSince(clock);
        clock = Clock::now();
        current = std::make_unique<Pipeline>(uri(i), false);
        if (!current->waitForFrame()) {
            std::printf("failed no frame from channel %d\n", i);
            return false;
        }
        std::printf("switch %.3f %.3f\n", teardown, msSince(clock));
        std::fflush(stdout);
    }
    current.reset();
    std::printf("done\n");
    return true;
}

int switches(const std::vector<std::string>& uris) {
    soundDeviceOpens();
    bool reportSource = true;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "quit") break;
        int first = 0;
        int count = 0;
        if (command != "block" || !(words >> first >> count) || first < 0 || count < 0) {
            std::printf("failed unknown command: %s\n", line.c_str());
        } else {
            switchBlock(uris, first, count, reportSource);
        }
        std::fflush(stdout);
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: zovelle-bare-pipeline start [--warm] URL\n"
                 "       zovelle-bare-pipeline seek [--flags flush|accurate|key-unit] "
                 "[--tolerance MS] URL START_MS TARGET_MS [TARGET_MS...]\n"
                 "       zovelle-bare-pipeline switch URL1 URL2 [URL3...]  (commands on standard "
                 "input: block FIRST COUNT | quit)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    gst_init(nullptr, nullptr);
    std::vector<std::string> words;
    auto flags = GST_SEEK_FLAG_FLUSH;
    double toleranceMs = 1000;
    bool warm = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--flags" && i + 1 < argc) {
            const std::string kind = argv[++i];
            if (kind == "accurate") {
                flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
            } else if (kind == "key-unit") {
                flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT);
            } else if (kind != "flush") {
                return usage();
            }
        } else if (word == "--warm") {
            warm = true;
        } else if (word == "--tolerance" && i + 1 < argc) {
            toleranceMs = std::atof(argv[++i]);
        } else {
            words.push_back(word);
        }
    }
    if (words.size() == 2 && words[0] == "start") return start(words[1], warm);
    if (words.size() >= 4 && words[0] == "seek") {
        std::vector<double> targets;
        for (std::size_t i = 3; i < words.size(); ++i)
            targets.push_back(std::atof(words[i].c_str()));
        return seek(words[1], std::atof(words[2].c_str()), targets, flags, toleranceMs);
    }
    if (words.size() >= 3 && words[0] == "switch")
        return switches(std::vector<std::string>(words.begin() + 1, words.end()));
    return usage();
}
