/*
 * Reads a regular file in blocks of 64 KiB and passes its lines to a callback. The opened
 * descriptor is checked first, then a stdio stream takes it over and the loop cuts each block at
 * its newlines. A line within one block is passed as a view into it, one that crosses blocks is
 * joined in `pending`; either view holds only during the call.
 */
#include "control/text_file_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace control {

namespace {

std::string Mebibytes(uint64_t bytes) {
    return bytes % (uint64_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

bool ReadTextFileLines(const std::string& path, std::string_view kind, uint64_t maxBytes, size_t maxLine,
                       const std::function<bool(std::string_view line, size_t number)>& line, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot read the file (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat info;
    // Asks the descriptor, not the path, so the file checked is the one that is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = path + ": not a regular file (" + std::string(kind) + " must be one)";
        return false;
    }
    const std::string tooLarge = path + ": larger than " + Mebibytes(maxBytes) + ", the limit for " + std::string(kind);
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        error = tooLarge;
        return false;
    }
    // From here the stream owns fd, and fclose closes both.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        error = path + ": cannot read the file";
        return false;
    }

    // Only the start of a line that goes on in the next block is kept beside the block.
    std::string pending;
    size_t number = 0;
    uint64_t total = 0;
    auto deliver = [&](std::string_view text) {
        ++number;
        if (text.size() > maxLine) {
            error =
                path + ":" + std::to_string(number) + ": line longer than " + std::to_string(maxLine) + " characters";
            return false;
        }
        return line(text, number);
    };
    bool ok = true;
    char block[64 * 1024];
    for (size_t got; ok && (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        total += got;
        if (total > maxBytes) {  // grown since it was opened
            error = tooLarge;
            ok = false;
            break;
        }
        std::string_view rest(block, got);
        for (size_t end; ok && (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
            if (pending.empty()) {
                ok = deliver(rest.substr(0, end));
            } else {
                pending.append(rest.substr(0, end));
                ok = deliver(pending);
                pending.clear();
            }
        }
        if (!ok) break;
        pending.append(rest);
        // An unfinished line already over the limit fails here, so `pending` cannot grow with the
        // rest of the file.
        if (pending.size() > maxLine) ok = deliver(pending);
    }
    if (ok && std::ferror(file)) {
        error = path + ": cannot read the file";
        ok = false;
    }
    std::fclose(file);
    return ok && deliver(pending);
}

}  // namespace control
