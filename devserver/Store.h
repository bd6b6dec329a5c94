#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace devserver {

// A registered user as the store keeps it.
struct User {
    std::int64_t id = 0;
    std::string phone;
    std::string passwordHash;
    std::string nickname;
    std::string avatar;
    std::string sex;       // "1" male, "2" female, "3" not told
    std::string birthday;  // "yyyy-MM-dd" or ""
    std::string role;      // "0" ordinary, "1" verified reporter, "2" may post everywhere
    int verify = 2;        // reporter verification: 1 verified, 0 under review, 2 not applied
};

// A request identified by a session token: whose it is and the token to answer with.
struct Session {
    std::int64_t userId = 0;
    std::string hash;
};

// The development server's state in one SQLite file: users, session tokens, articles, slides,
// messages and settings. Created with its tables and filled from the sample JSON files when the
// file is new. Owned by the DevServer; every method is safe to call from its request threads.
//
// The file is in WAL mode and each request thread works on a connection of its own, with its
// statements prepared once per connection: readers run side by side, writers one at a time. The
// file (with its session and password hashes) is readable by its owner only.
//
// Texts of the sample data may hold "{base}", which stands for the server's own address; the
// store hands them out unchanged.
// Runs SQL that takes no parameters (a module's CREATE TABLE IF NOT EXISTS, a transaction
// step); throws std::runtime_error with SQLite's message when it fails.
void executeSql(sqlite3* db, const char* sql);

// Seconds since the Unix epoch.
[[nodiscard]] std::int64_t nowSeconds();

// A write transaction on a connection that withDatabase() handed out: begun at once (taking the
// write lock of the file), rolled back unless commit() was called.
class Transaction {
  public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

  private:
    sqlite3* db_;
    bool done_ = false;
};

class Store {
  public:
    // Opens or creates the database file `path`; a new file gets the sample data of `sampleDir`.
    Store(const std::string& path, const std::string& sampleDir);
    ~Store();

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    [[nodiscard]] std::optional<User> userByPhone(const std::string& phone);
    [[nodiscard]] std::optional<User> userById(std::int64_t id);

    // Remembers the push registration id that the user's device sent.
    void setPushKey(std::int64_t userId, const std::string& pushKey);

    // Starts a new session of the user and returns its token; earlier tokens stop working.
    [[nodiscard]] std::string startSession(std::int64_t userId);

    // Ends the user's session (logout): no token of it is accepted any more.
    void endSession(std::int64_t userId);

    // Whether the user has a session that is neither ended nor expired.
    [[nodiscard]] bool hasLiveSession(std::int64_t userId);

    // Identifies the user of `hash`. The current token and the one before it are accepted.
    // With `renew`, a request with the current token moves the session to a fresh token (the
    // old one stays accepted as the one before); a request with the token before gets the
    // current one, so that overlapping requests do not race each other out of the session.
    // Without `renew` the answer always carries the current token. A session unused for
    // kSessionLifetimeSeconds has expired.
    [[nodiscard]] std::optional<Session> authenticate(const std::string& hash, bool renew);

    [[nodiscard]] int unreadMessageCount(std::int64_t userId);

    // Returns one page (from 1) of the list of channel `catid` as the JSON text of an array of
    // ContentItems, newest first. Built from each row's stored listing without parsing it.
    [[nodiscard]] std::string articlePage(const std::string& catid, std::int64_t page,
                                          std::int64_t pageSize);

    // Up to `count` ContentItems of channel `catid` in list order that are articles or galleries,
    // other than article `exceptId`, as the JSON text of an array.
    [[nodiscard]] std::string relatedItems(const std::string& catid, std::int64_t exceptId,
                                           std::int64_t count);

    // Stores the list entry of every article row written without one (by a route module that
    // adds sample items); such rows are listed all the same, only slower.
    void completeListings();

    // Returns the ArticleDetail of article `id`, not yet marked for any user.
    [[nodiscard]] std::optional<nlohmann::json> articleDetail(std::int64_t id);

    // Returns the banner slides of channel `catid` as SlideItems.
    [[nodiscard]] nlohmann::json slides(const std::string& catid);

    // Runs `work` with the database under the store's write lock, one at a time; route modules
    // keep their own tables this way (created with CREATE TABLE IF NOT EXISTS when they are
    // installed). Reads and writes in one `work` see no other writer in between.
    void withDatabase(const std::function<void(sqlite3*)>& work);

    // Runs `work`, which only reads, on a connection of the calling thread's own, beside other
    // readers and the writer. Statements it prepares with prepared() stay prepared.
    void withReader(const std::function<void(sqlite3*)>& work);

    // The statement `sql` prepared once for the connection `db` that withReader() or
    // withDatabase() handed out, reset and without bindings; it stays owned by the connection.
    // `sql` must be a text that outlives the store (a literal).
    [[nodiscard]] static sqlite3_stmt* prepared(sqlite3* db, const char* sql);

    [[nodiscard]] std::string setting(const std::string& key);
    void setSetting(const std::string& key, const std::string& value);

    static constexpr std::int64_t kSessionLifetimeSeconds = 30LL * 24 * 60 * 60;

    class Connection;

  private:
    // A connection taken from the pool for one piece of work and given back afterwards.
    class Lease {
      public:
        Lease(Store& store, std::unique_ptr<Connection> connection);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& operator*() const { return *connection_; }
        Connection* operator->() const { return connection_.get(); }

      private:
        Store& store_;
        std::unique_ptr<Connection> connection_;
    };

    [[nodiscard]] Lease lease();
    void createAndFill(Connection& connection, const std::string& sampleDir);
    void upgrade(Connection& connection, std::int64_t version);
    void addNewSettings(Connection& connection, const std::string& sampleDir);

    std::string path_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::mutex writeMutex_;
};

}  // namespace devserver
