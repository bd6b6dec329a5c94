#pragma once
// What the live-event route modules share about entries and the files uploaded for them: the
// limit of a text or caption, the folders of uploaded media and covers, the request id that lets
// an upload sent again be stored once, and which uploaded files belong to which entry or event,
// so that a deleted entry or event takes its own files and no others.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace devserver {

/// Bytes of an entry's text or caption, escaped as stored.
inline constexpr std::size_t kMaxLiveText = 20000;
/// The refusal of a text or caption longer than kMaxLiveText.
inline constexpr char kLiveTextTooLong[] = "内容过长";
/// The stored address of an uploaded entry medium; its file name follows.
inline constexpr char kLiveMediaPrefix[] = "{base}/live-media/";
/// The stored address of a cover; its file name follows.
inline constexpr char kLiveCoverPrefix[] = "{base}/livecovers/";

/// Uploaded entry media, served at "/live-media/<name>".
[[nodiscard]] std::filesystem::path liveMediaFolder(const std::string& dataDir);
/// Uploaded and default covers, served at "/livecovers/<name>".
[[nodiscard]] std::filesystem::path liveCoverFolder(const std::string& dataDir);

/// Gives a live entries table made before request ids its "requestid" column, and makes the
/// index that keeps one entry per event, author and id.
void prepareEntryRequestIds(sqlite3* db);

/// The entry that the upload with `requestId` by `uid` to the event `liveId` stored, if any.
[[nodiscard]] std::optional<std::int64_t> entryOfRequest(sqlite3* db, std::int64_t liveId,
                                                         std::int64_t uid,
                                                         const std::string& requestId);

/// Makes the table of the files each entry was given at upload ("live_entry_files"). Made in a
/// database of an earlier run, it is filled once from the media entries stored before: the
/// addresses the server itself wrote into their pictures, video, poster or recording, never
/// anything of a text or caption.
void prepareEntryFiles(sqlite3* db);
/// Records the files an upload stored for the entry `entryId`, in the write that adds it.
void recordEntryFiles(sqlite3* db, std::int64_t entryId, const std::vector<std::string>& names);
/// The files recorded for the entry `entryId`, or with `ofEvent` for every entry of the event
/// `entryId`; their records go. Called in the write that deletes the entries.
[[nodiscard]] std::vector<std::string> takeEntryFiles(sqlite3* db, std::int64_t id, bool ofEvent);
/// Removes entry files that takeEntryFiles() gave.
void removeEntryFiles(const std::string& dataDir, const std::vector<std::string>& names);

/// Removes the uploaded cover that the stored address `litpic` names once no event shows it and
/// no favourite names it; default covers and sample pictures are never removed. Called in the
/// write that let go of it (an event deleted, a cover replaced).
void removeCoverUnlessShown(sqlite3* db, const std::string& dataDir, const std::string& litpic);

/// Clears the folders of entry media and covers as the server starts (see sweepUploads()): files
/// that no entry's record, event or favourite names.
void sweepLiveUploads(sqlite3* db, const std::string& dataDir);

}  // namespace devserver
