/*
 * Keeps users, sessions, articles, slides, messages and settings in one SQLite file in WAL mode,
 * which the constructor creates from the sample JSON files or brings up to the current schema. A
 * call borrows a connection from a pool through a Lease, runs its statements on it and gives it
 * back at the end of the scope, with the prepared statements still attached. Whatever writes takes
 * writeMutex_ before it leases, while readers only lease and can run side by side. Outside code
 * runs its own SQL through withDatabase() or withReader(), and Store::prepared() works only inside
 * these two.
 */
#include "devserver/Store.h"

#include "devserver/Crypto.h"
#include "devserver/Statement.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace devserver {

// One SQLite connection with the statements it keeps prepared; used by one thread at a time.
class Store::Connection {
  public:
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must never use it
    // at once; the pool sees to that by lending it to one Lease at a time.
    explicit Connection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open can still leave a handle that has to be closed. The message belongs to
            // that handle, so it is copied first; without a handle, SQLite had no memory for one.
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path + ": " + message);
        }
        try {
            // Waits up to five seconds for a lock held by another connection instead of failing at
            // once with SQLITE_BUSY.
            sqlite3_busy_timeout(db_, 5000);
            executeSql(db_, "PRAGMA foreign_keys = ON");
            // In WAL mode a commit survives a crash of the process; NORMAL only spares the sync.
            executeSql(db_, "PRAGMA synchronous = NORMAL");
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the handle is
            // closed here.
            sqlite3_close(db_);
            throw;
        }
    }
    ~Connection() {
        // The statements go first: sqlite3_close() refuses to close a connection that still has
        // unfinalized ones.
        for (const auto& [sql, statement] : statements_) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] sqlite3* db() const { return db_; }

    // `sql` prepared once; keyed by the text's address, checked against the text itself.
    sqlite3_stmt* prepared(const char* sql) {
        // A reference to the map's slot, which is made null on first use, so preparing below fills
        // the map directly.
        sqlite3_stmt*& statement = statements_[sql];
        // A buffer can be reused for other SQL at the same address. The kept statement would then
        // be the wrong one, so it is dropped and prepared anew.
        if (statement != nullptr && std::strcmp(sqlite3_sql(statement), sql) != 0) {
            sqlite3_finalize(statement);
            statement = nullptr;
        }
        // PERSISTENT tells SQLite that the statement will be kept for long and used often.
        if (statement == nullptr && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT,
                                                       &statement, nullptr) != SQLITE_OK) {
            // Takes the null slot out again; the reference is dead from here on.
            statements_.erase(sql);
            throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(db_));
        }
        return statement;
    }

  private:
    sqlite3* db_ = nullptr;
    // Owned by the connection: users only reset them. The key is the pointer, not the text, so
    // equal SQL at two addresses is prepared twice, which costs memory but does no harm.
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

namespace {

// The connections the calling thread is working on, innermost last (withReader, withDatabase).
thread_local std::vector<Store::Connection*> tConnections;

// Enters a connection in the thread's list for one scope. Scopes nest, so pop_back() removes this
// object's own entry, also when the work throws.
class Using {
  public:
    explicit Using(Store::Connection& connection) { tConnections.push_back(&connection); }
    ~Using() { tConnections.pop_back(); }
    Using(const Using&) = delete;
    Using& operator=(const Using&) = delete;
};

// The database file and its WAL files readable and writable by their owner only.
void restrictToOwner(const std::string& path) {
    // Creates the file with its narrow mode before SQLite opens it, so it never exists with a
    // wider one. An existing file is narrowed by fchmod. The empty file reads as a new database
    // with user_version 0.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + path);
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    // Side files that do not exist make chmod fail, which is ignored; SQLite gives the ones it
    // creates later the mode of the database file.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        ::chmod((path + suffix).c_str(), 0600);
    }
}

using nlohmann::json;

// 2: articles keep their list item ("listing"), sessions when they were last used.
constexpr int kSchemaVersion = 2;

// The whole schema as a new database gets it. An older file never runs this, so a change here also
// needs a step in upgrade() and a higher kSchemaVersion. A user has at most one session row, which
// holds the valid token and the one before it.
constexpr char kSchema[] = R"sql(
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    phone TEXT NOT NULL UNIQUE,
    password TEXT NOT NULL,
    nickname TEXT NOT NULL DEFAULT '',
    avatar TEXT NOT NULL DEFAULT '',
    sex TEXT NOT NULL DEFAULT '3',
    birthday TEXT NOT NULL DEFAULT '',
    role TEXT NOT NULL DEFAULT '0',
    verify INTEGER NOT NULL DEFAULT 2,
    pushkey TEXT NOT NULL DEFAULT ''
);
CREATE TABLE sessions (
    user_id INTEGER PRIMARY KEY REFERENCES users(id),
    current TEXT NOT NULL UNIQUE,
    previous TEXT UNIQUE,
    last_used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE articles (
    id INTEGER PRIMARY KEY,
    catid TEXT NOT NULL,
    position INTEGER NOT NULL,
    type TEXT NOT NULL,
    title TEXT NOT NULL,
    likenum INTEGER NOT NULL DEFAULT 0,
    commentnum INTEGER NOT NULL DEFAULT 0,
    fields TEXT NOT NULL,
    listing TEXT NOT NULL DEFAULT ''
);
CREATE INDEX articles_by_channel ON articles(catid, position);
CREATE TABLE slides (
    id INTEGER PRIMARY KEY,
    catid TEXT NOT NULL,
    position INTEGER NOT NULL,
    item TEXT NOT NULL
);
CREATE TABLE messages (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    msg TEXT NOT NULL,
    date TEXT NOT NULL,
    isread INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)sql";

json readJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read sample file " + path);
    }
    return json::parse(in);
}

// Reads sample data leniently: a missing key or null gives empty text, a string its content, and
// anything else its JSON, so 12 becomes "12" and true becomes "true".
std::string textOf(const json& object, const char* key) {
    const auto value = object.find(key);
    if (value == object.end() || value->is_null()) {
        return {};
    }
    return value->is_string() ? value->get<std::string>() : value->dump();
}

// The start of a query of users: the columns readUser() reads, before the condition that picks.
#define ZOVELLE_SELECT_USERS \
    "SELECT id, phone, password, nickname, avatar, sex, birthday, role, verify FROM users WHERE "
constexpr char kUserByPhone[] = ZOVELLE_SELECT_USERS "phone = ?1";
constexpr char kUserById[] = ZOVELLE_SELECT_USERS "id = ?1";
#undef ZOVELLE_SELECT_USERS

// The user of the next row of a query of users; nothing when there is none.
std::optional<User> readUser(Statement& row) {
    // The statement must already have its parameter bound. Columns are read by position, so their
    // numbers must follow the column list of the macro above.
    if (!row.step()) return std::nullopt;
    User user;
    user.id = row.integer(0);
    user.phone = row.text(1);
    user.passwordHash = row.text(2);
    user.nickname = row.text(3);
    user.avatar = row.text(4);
    user.sex = row.text(5);
    user.birthday = row.text(6);
    user.role = row.text(7);
    user.verify = static_cast<int>(row.integer(8));
    return user;
}

// The columns an article row is built from: id, catid, type, title, likenum, commentnum, fields.
constexpr char kArticleById[] =
    "SELECT id, catid, type, title, likenum, commentnum, fields FROM articles WHERE id = ?1";
// appendContentItem() reads these columns by number: likenum is 4, fields 5 and listing 6.
// kRelatedItems must keep the same order. kArticleById has commentnum at 5 and fields at 6 and is
// read by detail().
constexpr char kArticlePage[] =
    "SELECT id, catid, type, title, likenum, fields, listing FROM articles WHERE catid = ?1 "
    "ORDER BY position LIMIT ?2 OFFSET ?3";
// Walks the channel's index in list order and stops at the count.
constexpr char kRelatedItems[] =
    "SELECT id, catid, type, title, likenum, fields, listing FROM articles WHERE catid = ?1 "
    "AND id != ?2 AND type IN ('article', 'gallery') ORDER BY position LIMIT ?3";

// The ContentItem of an article row without its like count, which changes: kept with the row
// ("listing") so that a list is put together without reading the row's fields again.
std::string listing(std::int64_t id, const std::string& catid, const std::string& type,
                    const std::string& title, const json& fields) {
    json item = {
        {"type", type},
        {"id", std::to_string(id)},
        {"catid", catid},
        {"title", title},
        {"thumb", textOf(fields, "thumb")},
        {"date", textOf(fields, "date")},
        {"catname", textOf(fields, "catname")},
        {"url", textOf(fields, "url")},
        {"video", textOf(fields, "video")},
    };
    if (type == "ad") {
        item["shareicon"] = textOf(fields, "shareicon");
    }
    if (type == "gallery") {
        item["gallery"] = json::array();
        // A gallery without photos still gets the key, with an empty array.
        for (const auto& photo : fields.value("photos", json::array())) {
            item["gallery"].push_back(textOf(photo, "img"));
        }
    }
    if (type == "video") {
        item["videos"] = fields.value("videos", json::array());
    }
    // The text ends in the object's closing brace, which appendContentItem() relies on when it
    // adds the like count.
    return item.dump();
}

// Appends the ContentItem of a row of kArticlePage: its listing with the like count.
void appendContentItem(const Statement& row, std::string& out) {
    // Declared out here because the view may point into it until the end of the function.
    std::string computed;
    std::string_view stored = row.view(6);
    // Only the outer braces are tested, which is enough to spot the column's default, an empty
    // text. The listing built instead serves this one answer and is not saved; completeListings()
    // does that.
    if (stored.size() < 2 || stored.front() != '{' || stored.back() != '}') {
        // A row written without its listing (by hand, or by older code).
        computed = listing(row.integer(0), row.text(1), row.text(2), row.text(3),
                           json::parse(row.view(5)));
        stored = computed;
    }
    // Splices the count in without parsing: the closing brace is left off, the member added and
    // the brace written again. With 3 likes, {"id":"7"} becomes {"id":"7","likenum":"3"}. An empty
    // object is two characters long and gets no comma.
    out.append(stored.data(), stored.size() - 1);
    out += stored.size() > 2 ? ",\"likenum\":\"" : "\"likenum\":\"";
    out += std::to_string(row.integer(4));
    out += "\"}";
}

// Takes a row of kArticleById. Numbers go out as text, "liked" and "favorited" are fixed at "0"
// because nothing is looked up per user, and the title stands in when the fields have no
// description. "{base}" is left in the share address as it is.
json detail(const Statement& row) {
    const json fields = json::parse(row.text(6));
    const std::string id = std::to_string(row.integer(0));
    const std::string title = row.text(3);
    json article = {
        {"id", id},
        {"catid", row.text(1)},
        {"type", row.text(2)},
        {"title", title},
        {"copyfrom", textOf(fields, "copyfrom")},
        {"date", textOf(fields, "date")},
        {"content", textOf(fields, "content")},
        {"video", textOf(fields, "video")},
        {"poster", textOf(fields, "poster")},
        {"liked", "0"},
        {"likenum", std::to_string(row.integer(4))},
        {"favorited", "0"},
        {"commentnum", std::to_string(row.integer(5))},
        {"description", fields.contains("description") ? textOf(fields, "description") : title},
        {"shareurl", "{base}/web/share.html?id=" + id},
        {"thumb", textOf(fields, "thumb")},
        {"url", textOf(fields, "url")},
    };
    // Decided by the presence of photos, not by the type as in listing(), and each picture carries
    // its text as well.
    if (fields.contains("photos")) {
        article["gallery"] = json::array();
        for (const auto& photo : fields["photos"]) {
            article["gallery"].push_back(
                {{"img", textOf(photo, "img")}, {"text", textOf(photo, "text")}});
        }
    }
    return article;
}

}  // namespace

Store::Lease::Lease(Store& store, std::unique_ptr<Connection> connection)
    : store_(store), connection_(std::move(connection)) {}

// Returns the connection even when the call ended with an exception. A Statement must be declared
// after its Lease, so that it is reset before another thread can get the connection.
Store::Lease::~Lease() {
    const std::lock_guard lock(store_.poolMutex_);
    store_.idle_.push_back(std::move(connection_));
}

Store::Lease Store::lease() {
    {
        const std::lock_guard lock(poolMutex_);
        if (!idle_.empty()) {
            // The connection returned last is lent first, so under light load the same few keep
            // being used with their statements ready.
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    // Opened after the pool's lock is released, so a slow open does not hold up other threads. The
    // pool thus grows to the largest number of leases held at one time.
    return Lease(*this, std::make_unique<Connection>(path_));
}

Store::Store(const std::string& path, const std::string& sampleDir) : path_(path) {
    // Has to come before the first lease, which opens the file.
    restrictToOwner(path_);
    const std::lock_guard write(writeMutex_);
    Lease connection = lease();
    // The mode is stored in the database file, so connections opened later get it without asking.
    executeSql(connection->db(), "PRAGMA journal_mode = WAL");
    std::int64_t version = 0;
    {
        // In a block of its own, so that the query is finalized before the schema is changed.
        Statement query(connection->db(), "PRAGMA user_version");
        query.step();
        version = query.integer(0);
    }
    // SQLite reports 0 for a file that never had a version set. Creation sets it in the same
    // transaction as the data, so a start that broke off halfway finds 0 again and begins anew.
    if (version == 0) {
        createAndFill(*connection, sampleDir);
    } else {
        upgrade(*connection, version);
        addNewSettings(*connection, sampleDir);
    }
    // A user's messages are listed newest first and counted unread, without reading others'.
    executeSql(connection->db(),
               "CREATE INDEX IF NOT EXISTS messages_by_user ON messages (user_id, date, id)");
}

// Defined here because destroying the pooled connections needs the full Connection class, which
// only this source file has.
Store::~Store() = default;

void Store::upgrade(Connection& connection, std::int64_t version) {
    if (version >= kSchemaVersion) {
        return;
    }
    sqlite3* db = connection.db();
    // The new columns, their contents and the version number take effect together or not at all,
    // so a failed upgrade can simply be run again.
    Transaction transaction(db);
    if (version < 2) {
        executeSql(db, "ALTER TABLE articles ADD COLUMN listing TEXT NOT NULL DEFAULT ''");
        executeSql(db, "ALTER TABLE sessions ADD COLUMN last_used INTEGER NOT NULL DEFAULT 0");
        // Sessions from before the column would have last_used 0 and count as long expired; they
        // start with the present time instead.
        Statement touch(db, "UPDATE sessions SET last_used = ?1");
        touch.bind(1, nowSeconds()).step();
        // The table is updated while it is being walked. That works because only the listing
        // changes, neither the id nor an indexed column, so no row moves within the walk.
        Statement rows(db, "SELECT id, catid, type, title, fields FROM articles");
        while (rows.step()) {
            Statement update(db, "UPDATE articles SET listing = ?2 WHERE id = ?1");
            update.bind(1, rows.integer(0))
                .bind(2, listing(rows.integer(0), rows.text(1), rows.text(2), rows.text(3),
                                 json::parse(rows.view(4))))
                .step();
        }
    }
    executeSql(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    transaction.commit();
}

void Store::addNewSettings(Connection& connection, const std::string& sampleDir) {
    // Also for a database made before a setting existed: values already there are kept.
    const json settings = readJsonFile(sampleDir + "/settings.json");
    for (const auto& [key, value] : settings.items()) {
        Statement insert(connection.db(),
                         "INSERT OR IGNORE INTO settings (key, value) VALUES (?1, ?2)");
        // Settings are kept as text: a string as it is, anything else as its JSON, so 5 is stored
        // as "5". A setting removed from the sample file stays in the database.
        insert.bind(1, key).bind(2, value.is_string() ? value.get<std::string>() : value.dump());
        insert.step();
    }
}

void Store::createAndFill(Connection& connection, const std::string& sampleDir) {
    sqlite3* db = connection.db();
    // One transaction for everything: a missing required key makes at() throw, and the rollback
    // leaves the file without tables and at version 0.
    Transaction transaction(db);
    executeSql(db, kSchema);

    // Users come first, because foreign keys are enforced and messages refer to them.
    for (const auto& user : readJsonFile(sampleDir + "/users.json")) {
        Statement insert(db,
                         "INSERT INTO users (id, phone, password, nickname, avatar, sex, birthday, "
                         "role, verify) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        insert.bind(1, user.at("id").get<std::int64_t>())
            .bind(2, user.at("phone").get<std::string>())
            .bind(3, hashPassword(user.at("password").get<std::string>()))
            .bind(4, textOf(user, "nickname"))
            .bind(5, textOf(user, "avatar"))
            .bind(6, textOf(user, "sex"))
            .bind(7, textOf(user, "birthday"))
            .bind(8, textOf(user, "role"))
            .bind(9, user.value("verify", std::int64_t{2}));
        insert.step();
    }

    // Counts through the whole file, not per channel. Three articles in channels A, B and A get 0,
    // 1 and 2, so A holds 0 and 2: gaps, but still in the file's order.
    std::int64_t position = 0;
    for (const auto& article : readJsonFile(sampleDir + "/articles.json")) {
        // What remains after the columns are taken out is stored as JSON. Leaving the counts in
        // would keep a second copy that goes stale.
        json fields = article;
        for (const char* column : {"id", "catid", "type", "title", "likenum", "commentnum"}) {
            fields.erase(column);
        }
        const auto id = article.at("id").get<std::int64_t>();
        const auto catid = article.at("catid").get<std::string>();
        const auto type = article.at("type").get<std::string>();
        const auto title = article.at("title").get<std::string>();
        Statement insert(
            db,
            "INSERT INTO articles (id, catid, position, type, title, likenum, "
            "commentnum, fields, listing) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        insert.bind(1, id)
            .bind(2, catid)
            .bind(3, position++)
            .bind(4, type)
            .bind(5, title)
            .bind(6, article.value("likenum", std::int64_t{0}))
            .bind(7, article.value("commentnum", std::int64_t{0}))
            .bind(8, fields.dump())
            .bind(9, listing(id, catid, type, title, fields));
        insert.step();
    }

    position = 0;
    for (const auto& slide : readJsonFile(sampleDir + "/slides.json")) {
        json item = slide;
        // The channel has its own column; the rest is exactly what slides() hands out.
        item.erase("catid");
        Statement insert(db, "INSERT INTO slides (catid, position, item) VALUES (?1, ?2, ?3)");
        insert.bind(1, slide.at("catid").get<std::string>())
            .bind(2, position++)
            .bind(3, item.dump());
        insert.step();
    }

    for (const auto& message : readJsonFile(sampleDir + "/messages.json")) {
        Statement insert(
            db, "INSERT INTO messages (user_id, msg, date, isread) VALUES (?1, ?2, ?3, ?4)");
        insert.bind(1, message.at("user").get<std::int64_t>())
            .bind(2, message.at("msg").get<std::string>())
            .bind(3, textOf(message, "date"))
            .bind(4, message.value("isread", std::int64_t{0}));
        insert.step();
    }

    // Runs inside the open transaction, so the settings are rolled back with the rest if something
    // fails.
    addNewSettings(connection, sampleDir);

    executeSql(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    transaction.commit();
}

// The phone column is unique, so there is at most one row. readUser() copies its values before the
// statement is reset and the connection goes back.
std::optional<User> Store::userByPhone(const std::string& phone) {
    Lease connection = lease();
    Statement query(*connection, kUserByPhone);
    return readUser(query.bind(1, phone));
}

std::optional<User> Store::userById(std::int64_t id) {
    Lease connection = lease();
    Statement query(*connection, kUserById);
    return readUser(query.bind(1, id));
}

// An unknown user id matches no row and is passed over in silence.
void Store::setPushKey(std::int64_t userId, const std::string& pushKey) {
    const std::lock_guard write(writeMutex_);
    Lease connection = lease();
    Statement update(*connection, "UPDATE users SET pushkey = ?2 WHERE id = ?1");
    update.bind(1, userId).bind(2, pushKey);
    update.step();
}

// The user id is the key of the table, so a new login overwrites the user's row: the earlier token
// and its predecessor both stop working at once.
std::string Store::startSession(std::int64_t userId) {
    const std::string hash = randomHex(16);
    const std::lock_guard write(writeMutex_);
    Lease connection = lease();
    Statement upsert(*connection,
                     "INSERT INTO sessions (user_id, current, previous, last_used) "
                     "VALUES (?1, ?2, NULL, ?3) ON CONFLICT(user_id) DO UPDATE SET current = ?2, "
                     "previous = NULL, last_used = ?3");
    upsert.bind(1, userId).bind(2, hash).bind(3, nowSeconds());
    upsert.step();
    return hash;
}

void Store::endSession(std::int64_t userId) {
    const std::lock_guard write(writeMutex_);
    Lease connection = lease();
    Statement remove(*connection, "DELETE FROM sessions WHERE user_id = ?1");
    remove.bind(1, userId).step();
}

// The same age limit as in authenticate(), but asked by user, and it does not count as a use of
// the session.
bool Store::hasLiveSession(std::int64_t userId) {
    Lease connection = lease();
    Statement query(*connection, "SELECT 1 FROM sessions WHERE user_id = ?1 AND last_used >= ?2");
    query.bind(1, userId).bind(2, nowSeconds() - kSessionLifetimeSeconds);
    return query.step();
}

// Finds the session by its current or previous token. If a renewal with token A makes B current, a
// second request still carrying A also gets B, without another renewal. Once B itself is renewed
// to C, the row holds C and B, and A is refused.
std::optional<Session> Store::authenticate(const std::string& hash, bool renew) {
    if (hash.empty()) {
        return std::nullopt;
    }
    constexpr char kFind[] =
        "SELECT user_id, current, last_used FROM sessions WHERE current = ?1 OR previous = ?1";
    // Keeps plain checks from writing each time: a session used ten minutes ago is answered from
    // the read alone, one used two hours ago goes on to the write path.
    constexpr std::int64_t kTouchAfterSeconds = 3600;
    const std::int64_t now = nowSeconds();
    std::int64_t lastUsed = 0;
    Session session;
    if (!renew) {
        // This lease ends with the block, so no connection is held while waiting for the write
        // lock.
        Lease connection = lease();
        Statement query(*connection, kFind);
        query.bind(1, hash);
        if (!query.step()) {
            return std::nullopt;
        }
        session = Session{query.integer(0), query.text(1)};
        lastUsed = query.integer(2);
        if (lastUsed < now - kSessionLifetimeSeconds) {
            return std::nullopt;
        }
        if (lastUsed >= now - kTouchAfterSeconds) {
            return session;
        }
    }
    // Renewing (or noting the use of a session last used long ago) reads and writes under the
    // write lock, so that overlapping requests with one token see each other's renewal.
    const std::lock_guard write(writeMutex_);
    Lease connection = lease();
    Transaction transaction(connection->db());
    {
        // Looked up again even after the read above, since another request may have renewed or
        // ended the session before the lock was obtained. The early returns below leave the
        // transaction to its destructor, which rolls it back.
        Statement query(*connection, kFind);
        query.bind(1, hash);
        if (!query.step()) {
            return std::nullopt;
        }
        session = Session{query.integer(0), query.text(1)};
        lastUsed = query.integer(2);
    }
    if (lastUsed < now - kSessionLifetimeSeconds) {
        return std::nullopt;
    }
    // Only the current token is exchanged. A caller with the previous one gets the current hash as
    // read from the row, and its use is merely noted.
    if (renew && session.hash == hash) {
        session.hash = randomHex(16);
        Statement rotate(*connection,
                         "UPDATE sessions SET previous = current, current = ?2, last_used = ?3 "
                         "WHERE user_id = ?1");
        rotate.bind(1, session.userId).bind(2, session.hash).bind(3, now);
        rotate.step();
    } else {
        Statement touch(*connection, "UPDATE sessions SET last_used = ?2 WHERE user_id = ?1");
        touch.bind(1, session.userId).bind(2, now);
        touch.step();
    }
    // Must come before the return: the new token is valid only once it is stored.
    transaction.commit();
    return session;
}

int Store::unreadMessageCount(std::int64_t userId) {
    Lease connection = lease();
    Statement query(*connection, "SELECT COUNT(*) FROM messages WHERE user_id = ?1 AND isread = 0");
    query.bind(1, userId);
    // COUNT(*) yields a row even when nothing matches, so the result of the step needs no check.
    query.step();
    return static_cast<int>(query.integer(0));
}

std::string Store::articlePage(const std::string& catid, std::int64_t page, std::int64_t pageSize) {
    std::string items = "[";
    // A page past every row (however large its number) is empty.
    if (page > std::numeric_limits<std::int64_t>::max() / pageSize) {
        return "[]";
    }
    Lease connection = lease();
    Statement query(*connection, kArticlePage);
    // Pages count from 1: page 3 with 20 to a page skips 40 rows. The test above keeps the product
    // within 64 bits. The page size must be above zero, as it is divided by there.
    query.bind(1, catid).bind(2, pageSize).bind(3, (page - 1) * pageSize);
    while (query.step()) {
        // More than the opening bracket means that an item is already there and needs a comma
        // behind it.
        if (items.size() > 1) {
            items += ',';
        }
        appendContentItem(query, items);
    }
    items += ']';
    return items;
}

// Lists other entries of the same channel, articles and galleries only. When none match, the
// result is an empty array.
std::string Store::relatedItems(const std::string& catid, std::int64_t exceptId,
                                std::int64_t count) {
    std::string items = "[";
    Lease connection = lease();
    Statement query(*connection, kRelatedItems);
    query.bind(1, catid).bind(2, exceptId).bind(3, count);
    while (query.step()) {
        if (items.size() > 1) items += ',';
        appendContentItem(query, items);
    }
    items += ']';
    return items;
}

// Can be run again at any time: listing() never returns empty text, so a row that was filled is
// not picked twice. If the fields of one row do not parse, the exception undoes the whole run.
void Store::completeListings() {
    const std::lock_guard write(writeMutex_);
    Lease connection = lease();
    sqlite3* db = connection->db();
    Transaction transaction(db);
    Statement rows(db, "SELECT id, catid, type, title, fields FROM articles WHERE listing = ''");
    while (rows.step()) {
        Statement update(db, "UPDATE articles SET listing = ?2 WHERE id = ?1");
        update.bind(1, rows.integer(0))
            .bind(2, listing(rows.integer(0), rows.text(1), rows.text(2), rows.text(3),
                             json::parse(rows.view(4))))
            .step();
    }
    transaction.commit();
}

std::optional<json> Store::articleDetail(std::int64_t id) {
    Lease connection = lease();
    Statement query(*connection, kArticleById);
    query.bind(1, id);
    if (!query.step()) {
        return std::nullopt;
    }
    return detail(query);
}

// A channel without slides gives an empty array, not null.
json Store::slides(const std::string& catid) {
    Lease connection = lease();
    Statement query(*connection, "SELECT item FROM slides WHERE catid = ?1 ORDER BY position");
    query.bind(1, catid);
    json items = json::array();
    while (query.step()) {
        items.push_back(json::parse(query.view(0)));
    }
    return items;
}

std::string Store::setting(const std::string& key) {
    Lease connection = lease();
    Statement query(*connection, "SELECT value FROM settings WHERE key = ?1");
    query.bind(1, key);
    // An unknown key and a setting stored as empty text look the same to the caller.
    return query.step() ? query.text(0) : std::string();
}

void Store::setSetting(const std::string& key, const std::string& value) {
    const std::lock_guard write(writeMutex_);
    Lease connection = lease();
    Statement upsert(*connection,
                     "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                     "ON CONFLICT(key) DO UPDATE SET value = ?2");
    upsert.bind(1, key).bind(2, value);
    upsert.step();
}

// For SQL without values or results; it may hold several statements, as kSchema does. Rows are
// discarded.
void executeSql(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The text is allocated by SQLite, so it is copied and then freed before the throw.
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(std::string("sqlite: ") + message);
    }
}

// Wall-clock time since 1970, because the values are stored and compared again after a restart,
// which a steady clock would not allow.
std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Transaction::Transaction(sqlite3* db) : db_(db) {
    // IMMEDIATE takes SQLite's write lock at the start, so what is read inside cannot be changed
    // by another writer before the update. If this throws, no transaction is open and the
    // destructor does not run.
    executeSql(db_, "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // Undoes everything unless commit() succeeded. Errors are ignored because a destructor must
    // not throw.
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    executeSql(db_, "COMMIT");
    // Set only after COMMIT worked; if it throws, the destructor still rolls back.
    done_ = true;
}

// Holds the write lock for as long as the work runs, so other writers wait for it. The handle is
// lent for the call only and must not be kept.
void Store::withDatabase(const std::function<void(sqlite3*)>& work) {
    const std::lock_guard write(writeMutex_);
    Lease connection = lease();
    // Declared after the lease, so the thread's entry is gone before the connection returns to the
    // pool.
    const Using current(*connection);
    work(connection->db());
}

// Takes no write lock, and WAL lets it read while a writer is active. The connection itself is
// opened for writing, so it is up to the work to only read.
void Store::withReader(const std::function<void(sqlite3*)>& work) {
    Lease connection = lease();
    const Using current(*connection);
    work(connection->db());
}

sqlite3_stmt* Store::prepared(sqlite3* db, const char* sql) {
    // Searched from the innermost call outwards, since calls can nest, each with a connection of
    // its own.
    for (auto it = tConnections.rbegin(); it != tConnections.rend(); ++it) {
        if ((*it)->db() == db) {
            sqlite3_stmt* statement = (*it)->prepared(sql);
            // The last user may have stopped in the middle of the rows, so the statement is
            // rewound and its values cleared. It stays owned by the connection and must not be
            // finalized. Asking for the same SQL again on this connection rewinds it for the first
            // user as well.
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            return statement;
        }
    }
    throw std::logic_error("Store::prepared outside withReader() or withDatabase()");
}

}  // namespace devserver
