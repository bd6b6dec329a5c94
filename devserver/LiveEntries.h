#pragma once
// What the live-event route modules share about entries and the files uploaded for them: the
// limit of a text or caption, the folders of uploaded media and covers, the request id that lets
// an upload sent again be stored once, and the removal of the files a deleted entry or event
// leaves.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace devserver {

/// Bytes of an entry's text or caption, escaped as stored.
inline constexpr std::size_t kMaxLiveText = 20000;
/// The refusal of a text or caption longer than kMaxLiveText.
inline constexpr char kLiveTextTooLong[] = "内容过长";

/// Uploaded entry media, served at "/live-media/<name>".
[[nodiscard]] std::filesystem::path liveMediaFolder(const std::string& dataDir);
/// Uploaded and default covers, served at "/livecovers/<name>".
[[nodiscard]] std::filesystem::path liveCoverFolder(const std::string& dataDir);

/// Whether `name` is one the server gave an uploaded file: 32 hex digits and ".jpg", ".png",
/// ".mp4" or ".mp3".
[[nodiscard]] bool isUploadedFileName(std::string_view name);

/// Gives a live entries table made before request ids its "requestid" column, and makes the
/// index that keeps one entry per event, author and id.
void prepareEntryRequestIds(sqlite3* db);

/// The entry that the upload with `requestId` by `uid` to the event `liveId` stored, if any.
[[nodiscard]] std::optional<std::int64_t> entryOfRequest(sqlite3* db, std::int64_t liveId,
                                                         std::int64_t uid,
                                                         const std::string& requestId);

/// Removes the uploaded files (entry media and covers, by their stored addresses
/// "{base}/live-media/<name>" and "{base}/livecovers/<name>") that `texts` name: bodies, posters
/// and cover addresses of what was deleted. Default covers and sample media are never removed.
void removeUploadedFiles(const std::string& dataDir, const std::vector<std::string>& texts);

}  // namespace devserver
