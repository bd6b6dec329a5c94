#include "devserver/Store.h"

#include "devserver/Crypto.h"

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>
#include <utility>

namespace devserver {
namespace {

using nlohmann::json;

constexpr int kSchemaVersion = 1;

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
    previous TEXT UNIQUE
);
CREATE TABLE articles (
    id INTEGER PRIMARY KEY,
    catid TEXT NOT NULL,
    position INTEGER NOT NULL,
    type TEXT NOT NULL,
    title TEXT NOT NULL,
    likenum INTEGER NOT NULL DEFAULT 0,
    commentnum INTEGER NOT NULL DEFAULT 0,
    fields TEXT NOT NULL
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

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}


// One prepared statement; parameters are always bound, never pasted into the SQL.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            fail(db, "prepare");
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const std::string& value) {
        check(sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }

    // Runs to the next row; false when there is none.
    bool step() {
        const int result = sqlite3_step(stmt_);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result != SQLITE_DONE) {
            fail(db_, "step");
        }
        return false;
    }

    std::string text(int column) const {
        const auto* value = sqlite3_column_text(stmt_, column);
        return value ? std::string(reinterpret_cast<const char*>(value),
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                     : std::string();
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

  private:
    void check(int result) {
        if (result != SQLITE_OK) {
            fail(db_, "bind");
        }
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Commits when told to; rolls back when left without a commit (an exception on the way).
class Transaction {
  public:
    explicit Transaction(sqlite3* db) : db_(db) { executeSql(db_, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        executeSql(db_, "COMMIT");
        done_ = true;
    }

  private:
    sqlite3* db_;
    bool done_ = false;
};

json readJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read sample file " + path);
    }
    return json::parse(in);
}

std::string textOf(const json& object, const char* key) {
    const auto value = object.find(key);
    if (value == object.end() || value->is_null()) {
        return {};
    }
    return value->is_string() ? value->get<std::string>() : value->dump();
}

constexpr char kUserColumns[] =
    "id, phone, password, nickname, avatar, sex, birthday, role, verify FROM users";

User readUser(const Statement& row) {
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
constexpr char kArticleColumns[] =
    "id, catid, type, title, likenum, commentnum, fields FROM articles";

json contentItem(const Statement& row) {
    const json fields = json::parse(row.text(6));
    const std::string type = row.text(2);
    json item = {
        {"type", type},
        {"id", std::to_string(row.integer(0))},
        {"catid", row.text(1)},
        {"title", row.text(3)},
        {"thumb", textOf(fields, "thumb")},
        {"date", textOf(fields, "date")},
        {"catname", textOf(fields, "catname")},
        {"likenum", std::to_string(row.integer(4))},
        {"url", textOf(fields, "url")},
        {"video", textOf(fields, "video")},
    };
    if (type == "ad") {
        item["shareicon"] = textOf(fields, "shareicon");
    }
    if (type == "gallery") {
        item["gallery"] = json::array();
        for (const auto& photo : fields.value("photos", json::array())) {
            item["gallery"].push_back(textOf(photo, "img"));
        }
    }
    if (type == "video") {
        item["videos"] = fields.value("videos", json::array());
    }
    return item;
}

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

Store::Store(const std::string& path, const std::string& sampleDir) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path + ": " + message);
    }
    try {
        sqlite3_busy_timeout(db_, 2000);
        executeSql(db_, "PRAGMA foreign_keys = ON");
        std::int64_t version = 0;
        {
            Statement query(db_, "PRAGMA user_version");
            query.step();
            version = query.integer(0);
        }
        if (version == 0) {
            createAndFill(sampleDir);
        } else {
            addNewSettings(sampleDir);
        }
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

Store::~Store() {
    sqlite3_close(db_);
}

void Store::addNewSettings(const std::string& sampleDir) {
    // Also for a database made before a setting existed: values already there are kept.
    const json settings = readJsonFile(sampleDir + "/settings.json");
    for (const auto& [key, value] : settings.items()) {
        Statement insert(db_, "INSERT OR IGNORE INTO settings (key, value) VALUES (?1, ?2)");
        insert.bind(1, key).bind(2, value.is_string() ? value.get<std::string>() : value.dump());
        insert.step();
    }
}

void Store::createAndFill(const std::string& sampleDir) {
    Transaction transaction(db_);
    executeSql(db_, kSchema);

    for (const auto& user : readJsonFile(sampleDir + "/users.json")) {
        Statement insert(db_,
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

    std::int64_t position = 0;
    for (const auto& article : readJsonFile(sampleDir + "/articles.json")) {
        json fields = article;
        for (const char* column : {"id", "catid", "type", "title", "likenum", "commentnum"}) {
            fields.erase(column);
        }
        Statement insert(db_,
                         "INSERT INTO articles (id, catid, position, type, title, likenum, "
                         "commentnum, fields) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        insert.bind(1, article.at("id").get<std::int64_t>())
            .bind(2, article.at("catid").get<std::string>())
            .bind(3, position++)
            .bind(4, article.at("type").get<std::string>())
            .bind(5, article.at("title").get<std::string>())
            .bind(6, article.value("likenum", std::int64_t{0}))
            .bind(7, article.value("commentnum", std::int64_t{0}))
            .bind(8, fields.dump());
        insert.step();
    }

    position = 0;
    for (const auto& slide : readJsonFile(sampleDir + "/slides.json")) {
        json item = slide;
        item.erase("catid");
        Statement insert(db_, "INSERT INTO slides (catid, position, item) VALUES (?1, ?2, ?3)");
        insert.bind(1, slide.at("catid").get<std::string>())
            .bind(2, position++)
            .bind(3, item.dump());
        insert.step();
    }

    for (const auto& message : readJsonFile(sampleDir + "/messages.json")) {
        Statement insert(
            db_, "INSERT INTO messages (user_id, msg, date, isread) VALUES (?1, ?2, ?3, ?4)");
        insert.bind(1, message.at("user").get<std::int64_t>())
            .bind(2, message.at("msg").get<std::string>())
            .bind(3, textOf(message, "date"))
            .bind(4, message.value("isread", std::int64_t{0}));
        insert.step();
    }

    addNewSettings(sampleDir);

    executeSql(db_, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    transaction.commit();
}

std::optional<User> Store::userByPhone(const std::string& phone) {
    const std::lock_guard lock(mutex_);
    Statement query(db_, (std::string("SELECT ") + kUserColumns + " WHERE phone = ?1").c_str());
    query.bind(1, phone);
    if (!query.step()) {
        return std::nullopt;
    }
    return readUser(query);
}

std::optional<User> Store::userById(std::int64_t id) {
    const std::lock_guard lock(mutex_);
    Statement query(db_, (std::string("SELECT ") + kUserColumns + " WHERE id = ?1").c_str());
    query.bind(1, id);
    if (!query.step()) {
        return std::nullopt;
    }
    return readUser(query);
}

void Store::setPushKey(std::int64_t userId, const std::string& pushKey) {
    const std::lock_guard lock(mutex_);
    Statement update(db_, "UPDATE users SET pushkey = ?2 WHERE id = ?1");
    update.bind(1, userId).bind(2, pushKey);
    update.step();
}

std::string Store::startSession(std::int64_t userId) {
    const std::lock_guard lock(mutex_);
    const std::string hash = randomHex(16);
    Statement upsert(db_,
                     "INSERT INTO sessions (user_id, current, previous) VALUES (?1, ?2, NULL) "
                     "ON CONFLICT(user_id) DO UPDATE SET current = ?2, previous = NULL");
    upsert.bind(1, userId).bind(2, hash);
    upsert.step();
    return hash;
}

std::optional<Session> Store::authenticate(const std::string& hash, bool renew) {
    if (hash.empty()) {
        return std::nullopt;
    }
    const std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    Session session;
    {
        Statement query(
            db_, "SELECT user_id, current FROM sessions WHERE current = ?1 OR previous = ?1");
        query.bind(1, hash);
        if (!query.step()) {
            return std::nullopt;
        }
        session = Session{query.integer(0), query.text(1)};
    }
    if (renew && session.hash == hash) {
        session.hash = randomHex(16);
        Statement rotate(db_,
                         "UPDATE sessions SET previous = current, current = ?2 WHERE user_id = ?1");
        rotate.bind(1, session.userId).bind(2, session.hash);
        rotate.step();
    }
    transaction.commit();
    return session;
}

int Store::unreadMessageCount(std::int64_t userId) {
    const std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT COUNT(*) FROM messages WHERE user_id = ?1 AND isread = 0");
    query.bind(1, userId);
    query.step();
    return static_cast<int>(query.integer(0));
}

json Store::articlePage(const std::string& catid, int page, int pageSize) {
    const std::lock_guard lock(mutex_);
    Statement query(db_, (std::string("SELECT ") + kArticleColumns +
                          " WHERE catid = ?1 ORDER BY position LIMIT ?2 OFFSET ?3")
                             .c_str());
    query.bind(1, catid)
        .bind(2, std::int64_t{pageSize})
        .bind(3, static_cast<std::int64_t>(page - 1) * pageSize);
    json items = json::array();
    while (query.step()) {
        items.push_back(contentItem(query));
    }
    return items;
}

std::optional<json> Store::articleDetail(std::int64_t id) {
    const std::lock_guard lock(mutex_);
    Statement query(db_, (std::string("SELECT ") + kArticleColumns + " WHERE id = ?1").c_str());
    query.bind(1, id);
    if (!query.step()) {
        return std::nullopt;
    }
    return detail(query);
}

json Store::slides(const std::string& catid) {
    const std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT item FROM slides WHERE catid = ?1 ORDER BY position");
    query.bind(1, catid);
    json items = json::array();
    while (query.step()) {
        items.push_back(json::parse(query.text(0)));
    }
    return items;
}

std::string Store::setting(const std::string& key) {
    const std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT value FROM settings WHERE key = ?1");
    query.bind(1, key);
    return query.step() ? query.text(0) : std::string();
}

void Store::setSetting(const std::string& key, const std::string& value) {
    const std::lock_guard lock(mutex_);
    Statement upsert(db_,
                     "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                     "ON CONFLICT(key) DO UPDATE SET value = ?2");
    upsert.bind(1, key).bind(2, value);
    upsert.step();
}

void executeSql(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(std::string("sqlite: ") + message);
    }
}

void Store::withDatabase(const std::function<void(sqlite3*)>& work) {
    std::lock_guard lock(mutex_);
    work(db_);
}

}  // namespace devserver
