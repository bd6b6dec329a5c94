#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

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
// Texts of the sample data may hold "{base}", which stands for the server's own address; the
// store hands them out unchanged.
// Runs SQL that takes no parameters (a module's CREATE TABLE IF NOT EXISTS, a transaction
// step); throws std::runtime_error with SQLite's message when it fails.
void executeSql(sqlite3* db, const char* sql);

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

    // Identifies the user of `hash`. The current token and the one before it are accepted.
    // With `renew`, a request with the current token moves the session to a fresh token (the
    // old one stays accepted as the one before); a request with the token before gets the
    // current one, so that overlapping requests do not race each other out of the session.
    // Without `renew` the answer always carries the current token.
    [[nodiscard]] std::optional<Session> authenticate(const std::string& hash, bool renew);

    [[nodiscard]] int unreadMessageCount(std::int64_t userId);

    // Returns one page (from 1) of the list of channel `catid` as ContentItems, newest first.
    [[nodiscard]] nlohmann::json articlePage(const std::string& catid, int page, int pageSize);

    // Returns the ArticleDetail of article `id`, not yet marked for any user.
    [[nodiscard]] std::optional<nlohmann::json> articleDetail(std::int64_t id);

    // Returns the banner slides of channel `catid` as SlideItems.
    [[nodiscard]] nlohmann::json slides(const std::string& catid);

    // Runs `work` with the database under the store's lock; route modules keep their own
    // tables this way (created with CREATE TABLE IF NOT EXISTS when they are installed).
    void withDatabase(const std::function<void(sqlite3*)>& work);

    [[nodiscard]] std::string setting(const std::string& key);
    void setSetting(const std::string& key, const std::string& value);

  private:
    void createAndFill(const std::string& sampleDir);
    void addNewSettings(const std::string& sampleDir);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace devserver
