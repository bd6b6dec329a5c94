/*
 * Ties uploaded files to the live entries and events that use them, so that files can be removed
 * when their rows go. Names come out of stored addresses through storedName(), are kept in
 * live_entry_files for entry media, and are looked up in live_events and favourites for covers.
 * The prepare functions bring an older database up to date and must run before the functions that
 * use the request id column or the file table. Deleting takes two steps: takeEntryFiles() gives up
 * the records and returns the names, then removeEntryFiles() deletes the files. sweepLiveUploads()
 * clears up whatever was left behind by comparing the folders with the database.
 */
#include "devserver/LiveEntries.h"

#include "devserver/MediaCheck.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string_view>

namespace devserver {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCoverPath = "/livecovers/";

// The file name of an uploaded file that the stored address `address` names, as the server wrote
// it: `prefix` and a stored file's name, nothing around them.
std::optional<std::string> storedName(std::string_view address, std::string_view prefix) {
    if (!address.starts_with(prefix)) return std::nullopt;
    const std::string_view name = address.substr(prefix.size());
    // Accepts nothing but 32 hex digits and a known extension, so the result can be joined to a
    // folder without leading out of it. An address with anything after the file name gives no
    // name.
    if (!isStoredFileName(name)) return std::nullopt;
    return std::string(name);
}

// The uploaded files of a media entry stored before their records were kept: the addresses the
// server wrote into a picture entry's pictures, a video's body and poster, a recording's body.
std::vector<std::string> mediaOfEntry(const std::string& type, const std::string& body,
                                      const std::string& poster) {
    std::vector<std::string> addresses;
    if (type == "2") {
        // With exceptions off, a body that isn't JSON parses to a discarded value, which is not an
        // array, so the entry simply yields no files.
        const auto pictures = nlohmann::json::parse(body, nullptr, false);
        if (pictures.is_array()) {
            for (const auto& picture : pictures) {
                // value() throws on anything but an object, so is_object() must come first. A
                // missing "url" gives null and is passed over.
                if (picture.is_object() && picture.value("url", nlohmann::json()).is_string())
                    addresses.push_back(picture["url"].get<std::string>());
            }
        }
    } else {
        // Both are only candidates: an empty poster or an address outside the server's media fails
        // storedName() below and drops out.
        addresses = {body, poster};
    }
    std::vector<std::string> names;
    for (const std::string& address : addresses) {
        if (auto name = storedName(address, kLiveMediaPrefix)) names.push_back(std::move(*name));
    }
    return names;
}

// Whether an event shows the cover `name` or a favourite names it.
bool coverShown(sqlite3* db, const std::string& name) {
    // An event holds the address exactly as the server wrote it, so equality is enough. A
    // favourite's thumb may have another base in front, so only its end is compared: for a stored
    // name, the last 48 characters, 12 of "/livecovers/" and 36 of the name.
    Statement query(db,
                    "SELECT 1 FROM live_events WHERE litpic = ?1 UNION ALL SELECT 1 FROM"
                    " favourites WHERE substr(thumb, -length(?2)) = ?2 LIMIT 1");
    query.bind(1, kLiveCoverPrefix + name).bind(2, std::string(kCoverPath) + name);
    return query.step();
}

}  // namespace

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
    // SQLite adds a NOT NULL column only with a default that isn't null, and the empty default
    // marks older entries as having no request id. The column must exist before the index below
    // names it.
    if (column.step() && column.integer(0) == 0)
        executeSql(db, "ALTER TABLE live_entries ADD COLUMN requestid TEXT NOT NULL DEFAULT ''");
    // The index leaves out empty ids; otherwise a second entry without an id by the same author in
    // the same event would break uniqueness.
    executeSql(db,
               "CREATE UNIQUE INDEX IF NOT EXISTS live_entries_by_request ON live_entries"
               " (liveid, uid, requestid) WHERE requestid <> ''");
}

std::optional<std::int64_t> entryOfRequest(sqlite3* db, std::int64_t liveId, std::int64_t uid,
                                           const std::string& requestId) {
    // Entries without an id all store the empty string, so looking it up would return some
    // unrelated entry as the repeat.
    if (requestId.empty()) return std::nullopt;
    Statement query(db,
                    "SELECT id FROM live_entries WHERE liveid = ?1 AND uid = ?2 AND"
                    " requestid = ?3");
    query.bind(1, liveId).bind(2, uid).bind(3, requestId);
    if (!query.step()) return std::nullopt;
    return query.integer(0);
}

void prepareEntryFiles(sqlite3* db) {
    {
        Statement table(db,
                        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name ="
                        " 'live_entry_files'");
        // The table's existence is the sign that the older entries have been recorded. That is why
        // the table and its contents are committed together below: a table committed before it was
        // filled would never be filled later.
        if (table.step()) return;
    }
    Transaction transaction(db);
    executeSql(db,
               "CREATE TABLE live_entry_files (entryid INTEGER NOT NULL, name TEXT NOT NULL);"
               "CREATE INDEX live_entry_files_by_entry ON live_entry_files (entryid);");
    Statement entries(db,
                      "SELECT id, type, body, poster FROM live_entries WHERE type IN ('2', '3',"
                      " '4')");
    while (entries.step()) {
        recordEntryFiles(db, entries.integer(0),
                         mediaOfEntry(entries.text(1), entries.text(2), entries.text(3)));
    }
    transaction.commit();
}

// Opens no transaction of its own, so the records stand or fall with the caller's write. An empty
// list adds nothing.
void recordEntryFiles(sqlite3* db, std::int64_t entryId, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        Statement insert(db, "INSERT INTO live_entry_files (entryid, name) VALUES (?1, ?2)");
        insert.bind(1, entryId).bind(2, name).step();
    }
}

// With `ofEvent` the entries are found through live_entries, so this must run before their rows
// are deleted; afterwards the subquery would match nothing and the records would stay behind.
std::vector<std::string> takeEntryFiles(sqlite3* db, std::int64_t id, bool ofEvent) {
    const char* where = ofEvent
                            ? " WHERE entryid IN (SELECT id FROM live_entries WHERE liveid = ?1)"
                            : " WHERE entryid = ?1";
    std::vector<std::string> names;
    Statement query(db, (std::string("SELECT name FROM live_entry_files") + where).c_str());
    query.bind(1, id);
    while (query.step()) names.push_back(query.text(0));
    Statement forget(db, (std::string("DELETE FROM live_entry_files") + where).c_str());
    forget.bind(1, id).step();
    return names;
}

void removeEntryFiles(const std::string& dataDir, const std::vector<std::string>& names) {
    const fs::path folder = liveMediaFolder(dataDir);
    for (const std::string& name : names) {
        // Failures are ignored because the records are already gone: a file that stays on disk is
        // named by nothing and goes in the next sweepLiveUploads().
        std::error_code ignored;
        if (isStoredFileName(name)) fs::remove(folder / name, ignored);
    }
}

void removeCoverUnlessShown(sqlite3* db, const std::string& dataDir, const std::string& litpic) {
    const auto name = storedName(litpic, kLiveCoverPrefix);
    // The event must already be deleted or changed when this runs, or its own row would still
    // count as showing the cover. A default cover whose name lacks the stored form stops here too.
    if (!name || coverShown(db, *name)) return;
    std::error_code ignored;
    fs::remove(liveCoverFolder(dataDir) / *name, ignored);
}

void sweepLiveUploads(sqlite3* db, const std::string& dataDir) {
    std::set<std::string> media;
    // Every file missing from this set is removed, so prepareEntryFiles() must have recorded the
    // older entries first, or their media would be swept away.
    Statement recorded(db, "SELECT name FROM live_entry_files");
    while (recorded.step()) media.insert(recorded.text(0));
    sweepUploads(liveMediaFolder(dataDir),
                 [&media](const std::string& name) { return media.contains(name); });

    std::set<std::string> covers;
    Statement shown(db,
                    "SELECT litpic FROM live_events UNION SELECT thumb FROM favourites WHERE"
                    " instr(thumb, '/livecovers/') > 0");
    while (shown.step()) {
        const std::string address = shown.text(0);
        // Takes what follows the last "/livecovers/", whatever base precedes it:
        // "{base}/livecovers/x.png" gives "x.png". This handles events and favourites alike.
        const auto at = address.rfind(kCoverPath);
        if (at != std::string::npos) covers.insert(address.substr(at + kCoverPath.size()));
    }
    sweepUploads(liveCoverFolder(dataDir),
                 [&covers](const std::string& name) { return covers.contains(name); });
}

}  // namespace devserver
