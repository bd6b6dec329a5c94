/*
 * Counts attempts and uploads in memory and refuses what goes over the figures set in the store.
 * Attempts are times in one map, with a prefix in the key ("send:", "send@", "code:", "password:")
 * keeping the counts apart; uploads have a map of their own with bytes beside the times. Each
 * public check drops the times that have left its window before it compares the count. One mutex
 * guards both maps and the sweep counter, and the settings are read before it is taken. Wrong
 * codes and passwords are checked and noted in separate calls, while sends and uploads are checked
 * and taken under a single lock.
 */
#include "devserver/Limits.h"

#include "devserver/Store.h"

#include <charconv>
#include <chrono>
#include <iterator>

namespace devserver {
namespace {

// Attempts noted between two sweeps of the keys whose attempts have all left the window.
constexpr std::size_t kSweepEvery = 1000;
// Fixed, unlike the window of the attempts, which is the setting "limitWindowSeconds".
constexpr std::int64_t kUploadWindowSeconds = 3600;

}  // namespace

// The whole text must be a number of at least 1, otherwise the fallback holds: "20" gives 20,
// while "20s", "0", "-3" and a number too large for 64 bits give the fallback. A limit therefore
// can't be switched off by setting it to 0.
std::int64_t Limits::setting(const char* key, std::int64_t fallback) {
    const std::string text = store_.setting(key);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1
               ? fallback
               : value;
}

// Times are appended as they happen, so the oldest is at the front and dropping can stop at the
// first one still inside. With a window of 900 at time 10000, an attempt at 9100 is dropped and
// one at 9101 counts.
std::size_t Limits::recent(const std::string& key, std::int64_t now, std::int64_t window) {
    const auto found = attempts_.find(key);
    if (found == attempts_.end()) return 0;
    auto& times = found->second;
    while (!times.empty() && times.front() <= now - window) times.pop_front();
    if (times.empty()) {
        // No key is left with an empty deque, which the sweep in note() relies on when it calls
        // back().
        attempts_.erase(found);
        return 0;
    }
    return times.size();
}

void Limits::note(const std::string& key) {
    const std::int64_t now = nowSeconds();
    const std::int64_t window = setting("limitWindowSeconds", kDefaultWindowSeconds);
    const std::lock_guard lock(mutex_);
    attempts_[key].push_back(now);
    if (++notesSinceSweep_ < kSweepEvery) return;
    notesSinceSweep_ = 0;
    // The newest time decides: once it has left the window, so have the others of that key. This
    // clears keys that nobody asks about again, which recent() would never reach.
    for (auto it = attempts_.begin(); it != attempts_.end();) {
        it = it->second.back() <= now - window ? attempts_.erase(it) : std::next(it);
    }
}

std::optional<std::string> Limits::takeSend(const std::string& phone, const std::string& address) {
    const std::int64_t now = nowSeconds();
    const std::int64_t window = setting("limitWindowSeconds", kDefaultWindowSeconds);
    const auto perPhone = setting("smsSendsPerPhone", kDefaultSendsPerPhone);
    const auto perAddress = setting("smsSendsPerAddress", kDefaultSendsPerAddress);
    const std::lock_guard lock(mutex_);
    // Both counts are checked before either is raised, so a send refused for its address doesn't
    // use up the phone's share. Holding the lock until both are noted keeps two requests from
    // taking the same last place.
    if (static_cast<std::int64_t>(recent("send:" + phone, now, window)) >= perPhone ||
        static_cast<std::int64_t>(recent("send@" + address, now, window)) >= perAddress) {
        return failure::kTooManySends;
    }
    attempts_["send:" + phone].push_back(now);
    attempts_["send@" + address].push_back(now);
    return std::nullopt;
}

bool Limits::codesLocked(const std::string& phone) {
    const std::int64_t window = setting("limitWindowSeconds", kDefaultWindowSeconds);
    const auto allowed = setting("wrongCodesPerPhone", kDefaultWrongCodesPerPhone);
    const std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(recent("code:" + phone, nowSeconds(), window)) >= allowed;
}

void Limits::noteWrongCode(const std::string& phone) {
    note("code:" + phone);
}

std::optional<std::string> Limits::passwordLock(const std::string& phone) {
    const std::int64_t window = setting("limitWindowSeconds", kDefaultWindowSeconds);
    const auto allowed = setting("wrongPasswordsPerPhone", kDefaultWrongPasswordsPerPhone);
    const std::lock_guard lock(mutex_);
    if (static_cast<std::int64_t>(recent("password:" + phone, nowSeconds(), window)) < allowed) {
        return std::nullopt;
    }
    // Rounded up to whole minutes, so 900 seconds give 15 and 61 give 2. The full window is named,
    // which is the longest a noted attempt can go on counting.
    const std::int64_t minutes = (window + 59) / 60;
    return "密码错误次数过多，请" + std::to_string(minutes) + "分钟后再试";
}

void Limits::noteWrongPassword(const std::string& phone) {
    note("password:" + phone);
}

void Limits::clearWrongPasswords(const std::string& phone) {
    const std::lock_guard lock(mutex_);
    attempts_.erase("password:" + phone);
}

std::optional<std::string> Limits::takeUpload(std::int64_t userId, const UploadKind& kind,
                                              std::size_t bytes) {
    const std::string name = kind.name;
    const auto allowedUploads = setting((name + "UploadsPerHour").c_str(), kind.uploadsPerHour);
    const auto allowedBytes = setting((name + "UploadBytesPerHour").c_str(), kind.bytesPerHour);
    const std::int64_t now = nowSeconds();
    const std::lock_guard lock(mutex_);
    // Creates the entry when the user has none, and a refusal below can leave it empty; hence the
    // test for empty() in the sweep.
    auto& taken = uploads_[name + ":" + std::to_string(userId)];
    while (!taken.empty() && taken.front().first <= now - kUploadWindowSeconds) taken.pop_front();
    std::int64_t used = 0;
    for (const auto& upload : taken) used += upload.second;
    const auto size = static_cast<std::int64_t>(bytes);
    // Subtracting keeps the sum of both sizes from overflowing, and also refuses when a lowered
    // setting makes the difference negative. With 96 MiB allowed and 90 MiB used, 8 MiB is refused
    // because 8 is more than the 6 left.
    if (static_cast<std::int64_t>(taken.size()) >= allowedUploads || size > allowedBytes - used) {
        return failure::kTooManyUploads;
    }
    taken.emplace_back(now, size);
    if (++notesSinceSweep_ >= kSweepEvery) {
        notesSinceSweep_ = 0;
        // The entry just added to has a time of now, so it survives this sweep.
        for (auto it = uploads_.begin(); it != uploads_.end();) {
            it = it->second.empty() || it->second.back().first <= now - kUploadWindowSeconds
                     ? uploads_.erase(it)
                     : std::next(it);
        }
    }
    return std::nullopt;
}

}  // namespace devserver
