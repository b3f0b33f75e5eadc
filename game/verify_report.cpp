/*
 * Builds the report as text, front to back, so members appear in the order of the calls. Nested
 * objects and lists are finished to strings first and then inserted unquoted through Raw, while
 * free text goes through JsonText to be quoted and escaped.
 */
#include "game/verify_report.h"

#include <cstdio>

std::string JsonText(std::string_view text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Milliseconds(int64_t ns) {
    char text[32];
    const bool negative = ns < 0;
    // Negating in unsigned arithmetic keeps the lowest int64_t value defined. The sign is printed
    // apart because the whole part may be zero: -500000 gives "-0.500000".
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(ns) : static_cast<uint64_t>(ns);
    std::snprintf(text, sizeof text, "%s%llu.%06llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 1000000),
                  static_cast<unsigned long long>(magnitude % 1000000));
    return text;
}

namespace {

// A JSON object built member by member, appending only (no temporaries for GCC to misjudge).
class CJsonObject {
public:
    // The value must already be valid JSON, and the name is written without escaping. The first
    // member also writes the opening brace, so Close needs at least one member before it.
    CJsonObject& Raw(const char* name, std::string_view value) {
        m_text += m_first ? "{\"" : ",\"";
        m_first = false;
        m_text += name;
        m_text += "\":";
        m_text += value;
        return *this;
    }
    CJsonObject& Number(const char* name, int64_t value) { return Raw(name, std::to_string(value)); }
    CJsonObject& Text(const char* name, std::string_view value) { return Raw(name, JsonText(value)); }
    CJsonObject& Flag(const char* name, bool value) { return Raw(name, value ? "true" : "false"); }
    std::string Close() const { return m_text + "}"; }

private:
    std::string m_text;
    bool m_first = true;
};

// "[a,b]" of the first `count` items as `item` writes them.
template <typename Item>
std::string List(int32_t count, Item item) {
    std::string text = "[";
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += item(i);
    }
    text += ']';
    return text;
}

}  // namespace

std::string VerifyReport::Json() const {
    CJsonObject report;
    report.Number("report", kReportVersion);
    report.Raw("verifier", CJsonObject().Text("program", program).Number("rules", rules).Close());
    report.Raw(
        "demo",
        CJsonObject().Number("format", demoFormat).Text("program", demoProgram).Number("rules", demoRules).Close());
    report.Number("seed", seed);
    // The quotes are part of the literals because Raw adds none.
    report.Raw("mode", challenge.empty() ? "\"classic\"" : "\"challenge\"");
    report.Raw("challenge", challenge.empty() ? std::string("null") : JsonText(challenge));
    // A start of 0 is written as 0; only an absent one becomes null.
    report.Raw("start", start ? std::to_string(*start) : std::string("null"));
    report.Number("frames", frames);
    report.Raw("time_ms", Milliseconds(frameNs));
    report.Raw("gap_ms", Milliseconds(gapNs));
    report.Raw("games", List(static_cast<int32_t>(games.size()), [&](int32_t i) {
                   const CGameLog::Game& game = games[static_cast<size_t>(i)];
                   const size_t at = static_cast<size_t>(i);
                   // The per-player lists stop at the game's player count, so a one-player game
                   // gives one-element arrays. A game without an entry in gameElapsedNs reports
                   // 0.000000.
                   return CJsonObject()
                       .Number("first_frame", game.firstFrame)
                       .Number("last_frame", game.lastFrame)
                       .Number("players", game.players)
                       .Flag("abandoned", game.abandoned)
                       .Raw("elapsed_ms", Milliseconds(at < gameElapsedNs.size() ? gameElapsedNs[at] : 0))
                       .Raw("scores", List(game.players, [&](int32_t p) { return std::to_string(game.scores[p]); }))
                       .Raw("levels", List(game.players, [&](int32_t p) { return std::to_string(game.levels[p]); }))
                       .Raw("names", List(game.players,
                                          [&](int32_t p) {
                                              // Null means no name was entered, which stays
                                              // distinct from an entered but empty name, written
                                              // as "".
                                              return game.named[p] ? JsonText(game.names[p]) : std::string("null");
                                          }))
                       .Close();
               }));
    report.Flag("in_game", inGame);
    report.Raw("trace_sha256", traceSha256.empty() ? std::string("null") : JsonText(traceSha256));
    return report.Close();
}
