/*
 * Packs and unpacks whole strings in memory with zlib, both ways in the gzip format. Packing sizes
 * its output beforehand and finishes in one call, throwing if zlib fails; unpacking grows its
 * output by pieces and gives no value on failure, so bad input is an ordinary result for the
 * caller.
 */
#include "board/codec.h"

#include <zlib.h>

#include <stdexcept>

namespace board {

namespace {
constexpr int gzip_window = 15 + 16;  // zlib's window with the gzip wrapper
}

std::string gzip(const std::string& bytes) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, gzip_window, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // A single deflate call with Z_FINISH must find room for the entire stream, so the buffer
    // starts at zlib's upper bound and is cut to total_out afterwards.
    std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

std::optional<std::string> gunzip(const std::string& packed, size_t limit) {
    z_stream z{};
    if (inflateInit2(&z, gzip_window) != Z_OK) return std::nullopt;
    std::string out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, sizeof buffer - z.avail_out);
        // Tested after every piece, so the output exceeds the limit by at most 64 KiB before
        // unpacking stops. Exactly `limit` bytes still pass.
        if (out.size() > limit) {
            rc = Z_DATA_ERROR;
            break;
        }
        // Input used up with room left in the buffer means zlib has nothing more to give.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // cut short
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace board
