#include "devserver/LiveEntries.h"

#include "devserver/Statement.h"
#include "devserver/Store.h"

#include <sqlite3.h>

#include <algorithm>

namespace devserver {

bool isUploadedFileName(std::string_view name) {
    if (name.size() != 36) return false;
    const std::string_view extension = name.substr(32);
    if (extension != ".jpg" && extension != ".png" && extension != ".mp4" && extension != ".mp3")
        return false;
    return std::all_of(name.begin(), name.begin() + 32,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::filesystem::path liveMediaFolder(const std::string& dataDir) {
    return std::filesystem::path(dataDir) / "live";
}

std::filesystem::path liveCoverFolder(const std::string& dataDir) {
    return std::filesystem::path(dataDir) / "livecovers";
}

void prepareEntryRequestIds(sqlite3* db) {
    Statement column(db,
                     "SELECT COUNT(*) FROM pragma_table_info('live_entries') WHERE name ="
                     " 'requestid'");
    if (column.step() && column.integer(0) == 0)
        executeSql(db, "ALTER TABLE live_entries ADD COLUMN requestid TEXT NOT NULL DEFAULT ''");
    executeSql(db,
               "CREATE UNIQUE INDEX IF NOT EXISTS live_entries_by_request ON live_entries"
               " (liveid, uid, requestid) WHERE requestid <> ''");
}

std::optional<std::int64_t> entryOfRequest(sqlite3* db, std::int64_t liveId, std::int64_t uid,
                                           const std::string& requestId) {
    if (requestId.empty()) return std::nullopt;
    Statement query(db,
                    "SELECT id FROM live_entries WHERE liveid = ?1 AND uid = ?2 AND"
                    " requestid = ?3");
    query.bind(1, liveId).bind(2, uid).bind(3, requestId);
    if (!query.step()) return std::nullopt;
    return query.integer(0);
}

void removeUploadedFiles(const std::string& dataDir, const std::vector<std::string>& texts) {
    struct Kind {
        std::string_view path;
        std::filesystem::path folder;
    };
    const Kind kinds[] = {{"/live-media/", liveMediaFolder(dataDir)},
                          {"/livecovers/", liveCoverFolder(dataDir)}};
    for (const std::string& text : texts) {
        for (const Kind& kind : kinds) {
            for (auto at = text.find(kind.path); at != std::string::npos;
                 at = text.find(kind.path, at + 1)) {
                const std::string name = text.substr(at + kind.path.size(), 36);
                if (!isUploadedFileName(name)) continue;
                std::error_code ignored;
                std::filesystem::remove(kind.folder / name, ignored);
            }
        }
    }
}

}  // namespace devserver
