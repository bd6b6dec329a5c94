#pragma once
// ffmpeg as the content server runs it to make its media: quietly (no input, no output but its
// errors), one child process a call, waited for on the calling thread. `cancel()` kills the
// children still running and refuses later runs, so that a server going down never waits for
// an encoding.

#include <sys/types.h>

#include <filesystem>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace devserver {

/// The folder of made media shared by the servers of this machine, one per `version` of what is
/// made: $ZOVELLE_LIVE_CACHE/<version>, else $XDG_CACHE_HOME/zovelle-devserver/<version>, else
/// ~/.cache/zovelle-devserver/<version>, else <dataDir>/<version>.
[[nodiscard]] std::filesystem::path sharedMediaCache(const std::string& dataDir,
                                                     const std::string& version);

class FfmpegRunner {
  public:
    /// What the messages on standard error say was not made ("live streams") and what failed
    /// ("making a live stream").
    FfmpegRunner(std::string notServed, std::string making);
    ~FfmpegRunner();
    FfmpegRunner(const FfmpegRunner&) = delete;
    FfmpegRunner& operator=(const FfmpegRunner&) = delete;

    /// Runs ffmpeg with `arguments` after its quiet options; true when it exited with 0. False
    /// at once after `cancel()`.
    bool run(const std::vector<std::string>& arguments);
    /// Kills the running children; every later `run` fails.
    void cancel();

  private:
    const std::string notServed_;
    const std::string making_;
    std::mutex mutex_;
    std::set<pid_t> children_;
    bool cancelled_ = false;
};

}  // namespace devserver
