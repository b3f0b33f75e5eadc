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
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(ns) : static_cast<uint64_t>(ns);
    std::snprintf(text, sizeof text, "%s%llu.%06llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 1000000),
                  static_cast<unsigned long long>(magnitude % 1000000));
    return text;
}

std::string VerifyReport::Json() const {
    std::string json = "{\"report\":" + std::to_string(kReportVersion);
    json += ",\"verifier\":{\"program\":" + JsonText(program) + ",\"rules\":" + std::to_string(rules) + "}";
    json += ",\"demo\":{\"format\":" + std::to_string(demoFormat) + ",\"program\":" + JsonText(demoProgram) +
            ",\"rules\":" + std::to_string(demoRules) + "}";
    json += ",\"seed\":" + std::to_string(seed);
    json += challenge.empty() ? ",\"mode\":\"classic\",\"challenge\":null"
                              : ",\"mode\":\"challenge\",\"challenge\":" + JsonText(challenge);
    json += ",\"start\":" + (start ? std::to_string(*start) : std::string("null"));
    json += ",\"frames\":" + std::to_string(frames);
    json += ",\"time_ms\":" + Milliseconds(frameNs);
    json += ",\"gap_ms\":" + Milliseconds(gapNs);
    json += ",\"games\":[";
    for (size_t i = 0; i < games.size(); ++i) {
        const CGameLog::Game& game = games[i];
        if (i > 0) json += ',';
        json += "{\"first_frame\":" + std::to_string(game.firstFrame);
        json += ",\"last_frame\":" + std::to_string(game.lastFrame);
        json += ",\"players\":" + std::to_string(game.players);
        json += std::string(",\"abandoned\":") + (game.abandoned ? "true" : "false");
        json += ",\"elapsed_ms\":" + Milliseconds(i < gameElapsedNs.size() ? gameElapsedNs[i] : 0);
        std::string scores, levels, names;
        for (int32_t p = 0; p < game.players; ++p) {
            const char* comma = p > 0 ? "," : "";
            scores += comma + std::to_string(game.scores[p]);
            levels += comma + std::to_string(game.levels[p]);
            names += comma + (game.named[p] ? JsonText(game.names[p]) : std::string("null"));
        }
        json += ",\"scores\":[" + scores + "],\"levels\":[" + levels + "],\"names\":[" + names + "]}";
    }
    json += "]";
    json += std::string(",\"in_game\":") + (inGame ? "true" : "false");
    json += ",\"trace_sha256\":" + (traceSha256.empty() ? std::string("null") : "\"" + traceSha256 + "\"");
    return json + "}";
}
