/*
 * Converts run states and scores to and from the text the database keeps, writes rules versions as
 * text, makes random ids, and picks the backend from the form of the database name. The readers
 * are lenient: unknown or malformed text gives a default instead of an exception.
 */
#include "board/store.h"

#include "board/sqlite_store.h"

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

namespace board {

std::unique_ptr<Store> open_postgresql_store(const std::string& url);

const char* run_state_name(RunState state) {
    switch (state) {
        case RunState::queued: return "queued";
        case RunState::verifying: return "verifying";
        case RunState::verified: return "verified";
        case RunState::rejected: return "rejected";
    }
    return "queued";
}

std::string scores_text(const std::vector<int64_t>& scores) { return nlohmann::json(scores).dump(); }

std::string rules_text(const std::set<int>& rules) { return nlohmann::json(rules).dump(); }

std::vector<int64_t> scores_of(const std::string& text) {
    std::vector<int64_t> out;
    // With exceptions off, unreadable text parses to a discarded value, which is no array.
    // Elements that are not integers are skipped: [100,2.5,7] gives 100 and 7.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_array())
        for (const auto& v : parsed)
            if (v.is_number_integer()) out.push_back(v.get<int64_t>());
    return out;
}

RunState run_state_of(const std::string& name) {
    if (name == "verifying") return RunState::verifying;
    if (name == "verified") return RunState::verified;
    if (name == "rejected") return RunState::rejected;
    return RunState::queued;
}

std::string random_hex(size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        throw StoreError("the system's random generator failed");
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char c : raw) {
        // High half first: the byte 0xaf becomes "af", so the result is twice `bytes` characters
        // long.
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::unique_ptr<Store> open_store(const std::string& db) {
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) {
        return open_postgresql_store(db);
    }
    return std::make_unique<SqliteStore>(db);
}

}  // namespace board
