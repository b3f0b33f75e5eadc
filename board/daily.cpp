/*
 * Turns millisecond times into UTC text and derives a day's challenge id from it. utc() does the
 * calendar split for both formatters, and a date from utc_date() is what daily_challenge_id()
 * signs and puts first in the id, which is the shape begins_with_date() recognises.
 */
#include "board/daily.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <cstdio>
#include <ctime>

namespace board {

namespace {
std::tm utc(int64_t ms) {
    // Drops the milliseconds, which iso_time() adds back from the remainder: 1500 becomes
    // 1970-01-01T00:00:01.500Z.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm t{};
    gmtime_r(&seconds, &t);
    return t;
}
}  // namespace

std::string iso_time(int64_t ms) {
    const std::tm t = utc(ms);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

std::string utc_date(int64_t ms) {
    const std::tm t = utc(ms);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return text;
}

std::string daily_challenge_id(const std::string& secret, const std::string& date) {
    const std::string message = "daily " + date;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    static const char digits[] = "0123456789abcdef";
    std::string id = date + "-";
    // Eight digest bytes give 16 digits, high half first: 0x3f is written "3f". Changing the count
    // or order changes the id of every day.
    for (unsigned int i = 0; i < 8 && i < length; ++i) {
        id += digits[digest[i] >> 4];
        id += digits[digest[i] & 15];
    }
    return id;
}

// Checks the shape only, so "2026-99-99-x" counts as a date too.
bool begins_with_date(const std::string& text) {
    if (text.size() < 10) return false;
    for (size_t i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

}  // namespace board
