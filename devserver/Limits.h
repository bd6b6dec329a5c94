#pragma once
// The limits on guessing: SMS codes sent per phone and per address, wrong codes per phone and
// wrong passwords per phone, each counted over a sliding window; and each user's hourly
// allowance of uploads, by kind. The counts are kept in memory; the figures are settings of the
// store, read at each check, so that tests can change them.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace devserver {

class Store;

namespace failure {
inline constexpr char kTooManySends[] = "验证码发送过于频繁，请稍后再试";
inline constexpr char kTooManyWrongCodes[] = "验证码错误次数过多，请稍后再试";
inline constexpr char kTooManyUploads[] = "上传过于频繁，请稍后再试";
}  // namespace failure

/// A kind of upload with an hourly allowance of its own per user: so many uploads and so many
/// bytes within any hour. The figures are the settings "<name>UploadsPerHour" and
/// "<name>UploadBytesPerHour", with these values when unset.
struct UploadKind {
    const char* name;
    std::int64_t uploadsPerHour;
    std::int64_t bytesPerHour;
};

namespace uploads {
/// Applications for the reporter role (one photo of at most 16 MiB each).
inline constexpr UploadKind kIdentity{"identity", 3, std::int64_t{48} << 20};
/// Tip-offs (up to three photos of 8 MiB each).
inline constexpr UploadKind kTipOff{"clue", 10, std::int64_t{96} << 20};
/// Entries of live events (pictures, videos, voices) and event covers, which a reporter sends
/// many of.
inline constexpr UploadKind kLiveEntry{"live", 200, std::int64_t{1} << 30};
/// Avatars (one picture of at most 2 MiB each).
inline constexpr UploadKind kAvatar{"avatar", 10, std::int64_t{20} << 20};
}  // namespace uploads

class Limits {
  public:
    explicit Limits(Store& store) : store_(store) {}

    // Notes a code sent to `phone` at the request of `address`; the refusal when either has had
    // its share of codes within the window (and then nothing is noted).
    [[nodiscard]] std::optional<std::string> takeSend(const std::string& phone,
                                                      const std::string& address);

    // Whether the codes of `phone` are refused for now, after too many wrong ones.
    [[nodiscard]] bool codesLocked(const std::string& phone);
    void noteWrongCode(const std::string& phone);

    // The refusal of a login of `phone` while it is locked after too many wrong passwords.
    [[nodiscard]] std::optional<std::string> passwordLock(const std::string& phone);
    void noteWrongPassword(const std::string& phone);
    // A right password starts the count again.
    void clearWrongPasswords(const std::string& phone);

    // Takes one upload of `bytes` from the allowance of `kind` of the user `userId`; the refusal
    // (failure::kTooManyUploads) when the uploads or the bytes of the last hour would go beyond
    // it, and then nothing is taken. A route takes it once the upload is found good, before
    // storing it; a repeat of an upload already stored is not taken again.
    [[nodiscard]] std::optional<std::string> takeUpload(std::int64_t userId, const UploadKind& kind,
                                                        std::size_t bytes);

    // The settings and their values when unset.
    static constexpr std::int64_t kDefaultWindowSeconds = 900;
    static constexpr std::int64_t kDefaultSendsPerPhone = 5;
    static constexpr std::int64_t kDefaultSendsPerAddress = 20;
    static constexpr std::int64_t kDefaultWrongCodesPerPhone = 10;
    static constexpr std::int64_t kDefaultWrongPasswordsPerPhone = 5;

  private:
    std::int64_t setting(const char* key, std::int64_t fallback);
    // Attempts of `key` within the window, dropping older ones; under mutex_.
    std::size_t recent(const std::string& key, std::int64_t now, std::int64_t window);
    void note(const std::string& key);

    Store& store_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::int64_t>> attempts_;
    // The uploads of the last hour per kind and user: when, and how many bytes.
    std::unordered_map<std::string, std::deque<std::pair<std::int64_t, std::int64_t>>> uploads_;
    std::size_t notesSinceSweep_ = 0;
};

}  // namespace devserver
