// The store's logic, once for both backends: the statements of board/schema.h run in the
// transactions each call needs. A backend (SqliteStore, PgStore) gives connections that run one
// statement with its values, and the reads and writes around them.
#pragma once

#include "board/schema.h"
#include "board/store.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace board {

// A value for a statement's $N: NULL, a number, a text, or bytes.
struct SqlValue {
    enum class Kind { null, integer, real, text, bytes };
    Kind kind = Kind::null;
    int64_t integer = 0;
    double real = 0;
    std::string text;  // text or bytes

    SqlValue() = default;
    SqlValue(int64_t value) : kind(Kind::integer), integer(value) {}
    SqlValue(int value) : kind(Kind::integer), integer(value) {}
    SqlValue(double value) : kind(Kind::real), real(value) {}
    SqlValue(std::string value) : kind(Kind::text), text(std::move(value)) {}
    SqlValue(const char* value) : kind(Kind::text), text(value) {}
    SqlValue(const std::optional<std::string>& value) {
        if (value) *this = SqlValue(*value);
    }
    static SqlValue bytes(std::string data) {
        SqlValue v(std::move(data));
        v.kind = Kind::bytes;
        return v;
    }
};

// What a statement gave back: its rows, each cell as text (numbers in decimal) or bytes, and how
// many rows it changed.
struct SqlRows {
    std::vector<std::vector<std::optional<std::string>>> rows;
    int64_t changed = 0;

    int count() const { return static_cast<int>(rows.size()); }
    bool null(int row, int column) const { return !rows[row][column]; }
    std::string text(int row, int column) const { return rows[row][column].value_or(""); }
    std::optional<std::string> maybe_text(int row, int column) const { return rows[row][column]; }
    int64_t number(int row, int column) const { return null(row, column) ? 0 : std::stoll(*rows[row][column]); }
    double real(int row, int column) const { return null(row, column) ? 0 : std::stod(*rows[row][column]); }
};

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual SqlRows run(const char* statement, std::initializer_list<SqlValue> values) = 0;
    // A statement without values as it is (migrations, locks).
    virtual void exec(const std::string& text) = 0;
};

class SqlStore : public Store {
public:
    int64_t now_ms() override;
    std::string secret() override;
    Session create_session(const Session& session, bool keep_issue_time) override;
    std::optional<Session> session(const std::string& id) override;
    void create_challenge(const Challenge& challenge) override;
    std::optional<Challenge> challenge(const std::string& id) override;
    bool challenge_label_exists(const std::string& label) override;
    InsertResult insert_run(const NewRun& run) override;
    std::optional<Claim> claim(int64_t lease_ms, int max_attempts, const std::set<int>& rules) override;
    bool complete(const std::string& run_id, const std::string& lease_token, const Verdict& verdict) override;
    std::optional<RunView> run(const std::string& id) override;
    std::optional<std::string> clean_demo_gz(const std::string& run_id) override;
    std::vector<BoardRow> board(const std::string& board, int64_t limit, int64_t offset) override;
    int64_t sessions_from(const std::string& address, int64_t since_ms) override;
    int64_t runs_in_session(const std::string& session_id) override;
    int64_t queued_from(const std::string& address) override;
    int64_t queued_total() override;
    int64_t hide_run(const std::string& run_id, bool hidden) override;
    int64_t delete_run(const std::string& run_id) override;
    int64_t hide_name(const std::string& name, bool hidden) override;
    int64_t delete_name(const std::string& name) override;
    ExpireCounts expire() override;
    Metrics metrics() override;

protected:
    using Work = std::function<void(SqlConnection&)>;
    // Runs `work` on a connection; with `snapshot`, its statements read one state of the database.
    virtual void read(const Work& work, bool snapshot) = 0;
    // Runs `work` in a write transaction: returns once that is committed durably, or throws what
    // `work` threw (its changes undone) or what failed the transaction.
    virtual void write(const Work& work) = 0;
    // Runs `work` whose statements need no transaction together: each is committed durably when
    // it returns (PostgreSQL: one round trip, no BEGIN and COMMIT; SQLite: as write()).
    virtual void write_each(const Work& work) = 0;
    // The pending migrations, in the caller's transaction.
    static void migrate(SqlConnection& c, Dialect dialect);

private:
    int64_t count(const char* statement, std::initializer_list<SqlValue> values);
};

}  // namespace board
