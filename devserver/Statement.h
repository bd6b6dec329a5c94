#pragma once
// One prepared SQLite statement. Values are always bound to its parameters, never pasted into
// the SQL. Every failure throws std::runtime_error with SQLite's message. Either its own
// (finalized at the end) or one that a connection keeps prepared (reset at the end).

#include <sqlite3.h>

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace devserver {

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail("prepare");
    }
    /// The statement `owner` keeps prepared for its connection (`owner.db()`,
    /// `owner.prepared(sql)`).
    template <class Owner>
    requires requires(Owner& owner, const char* sql) {
        { owner.db() } -> std::convertible_to<sqlite3*>;
        { owner.prepared(sql) } -> std::convertible_to<sqlite3_stmt*>;
    }
    Statement(Owner& owner, const char* sql)
        : db_(owner.db()), stmt_(owner.prepared(sql)), kept_(true) {}
    ~Statement() {
        if (kept_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        } else {
            sqlite3_finalize(stmt_);
        }
    }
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

    /// Runs to the next row; false when there is none.
    bool step() {
        const int result = sqlite3_step(stmt_);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) fail("step");
        return false;
    }
    /// Runs the statement once and makes it ready for the next values (one insert of many).
    void run() {
        step();
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    [[nodiscard]] std::string text(int column) const { return std::string(view(column)); }
    /// The column's text without a copy; valid until the next step.
    [[nodiscard]] std::string_view view(int column) const {
        const auto* value = sqlite3_column_text(stmt_, column);
        return value
                   ? std::string_view(reinterpret_cast<const char*>(value),
                                      static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                   : std::string_view();
    }
    [[nodiscard]] std::int64_t integer(int column) const {
        return sqlite3_column_int64(stmt_, column);
    }
    /// Rows the last change of the connection touched.
    [[nodiscard]] int changes() const { return sqlite3_changes(db_); }

  private:
    void check(int result) const {
        if (result != SQLITE_OK) fail("bind");
    }
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool kept_ = false;
};

}  // namespace devserver
