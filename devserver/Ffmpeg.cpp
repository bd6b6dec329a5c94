/*
 * Chooses the media cache folder and runs ffmpeg as a child process. run() spawns a child, records
 * its pid and waits for it on the calling thread, while cancel() may come from another thread; the
 * mutex guards the pids and the cancelled flag they share.
 */
#include "devserver/Ffmpeg.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <utility>

extern char** environ;

namespace devserver {

std::filesystem::path sharedMediaCache(const std::string& dataDir, const std::string& version) {
    namespace fs = std::filesystem;
    // A variable that is set but empty counts as unset, so the next choice is tried.
    if (const char* dir = std::getenv("ZOVELLE_LIVE_CACHE"); dir && *dir)
        return fs::path(dir) / version;
    if (const char* dir = std::getenv("XDG_CACHE_HOME"); dir && *dir)
        return fs::path(dir) / "zovelle-devserver" / version;
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".cache" / "zovelle-devserver" / version;
    return fs::path(dataDir) / version;
}

FfmpegRunner::FfmpegRunner(std::string notServed, std::string making)
    : notServed_(std::move(notServed)), making_(std::move(making)) {}

FfmpegRunner::~FfmpegRunner() {
    cancel();
}

void FfmpegRunner::cancel() {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    // Only sends the signal; the run() that started the child collects it.
    for (const pid_t child : children_) kill(child, SIGKILL);
}

bool FfmpegRunner::run(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"ffmpeg", "-hide_banner", "-loglevel",
                                      "error",  "-nostdin",     "-y"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of words, which must stay unchanged until the spawn.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int status = 0;
    {
        // Checking the flag, spawning and recording the pid under one lock leaves no gap: cancel()
        // either comes first and nothing starts, or finds the pid and kills it.
        const std::lock_guard lock(mutex_);
        if (cancelled_) {
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        status = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
        if (status == 0) children_.insert(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) {
        std::cerr << "zovelle-devserver: ffmpeg is not available; no " << notServed_ << " served\n";
        return false;
    }
    int exit = 0;
    // Waits without the lock, so that cancel() can take it meanwhile; a wait interrupted by a
    // signal is repeated.
    while (waitpid(pid, &exit, 0) < 0 && errno == EINTR) {
    }
    {
        const std::lock_guard lock(mutex_);
        children_.erase(pid);
    }
    // A child ended by a signal, as cancel() does, has not exited normally and counts as failed.
    if (!WIFEXITED(exit) || WEXITSTATUS(exit) != 0) {
        std::cerr << "zovelle-devserver: ffmpeg failed " << making_ << '\n';
        return false;
    }
    return true;
}

}  // namespace devserver
