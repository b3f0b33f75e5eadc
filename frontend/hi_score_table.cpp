#include "frontend/hi_score_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "res/little_endian.h"

namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

void RecordToBytes(const HiScoreRecord& record, uint8_t* out) {
    std::memcpy(out, record.name, HiScoreRecord::kNameSize);
    res::WriteLe32(out + HiScoreRecord::kNameSize, static_cast<uint32_t>(record.score));
}

void BytesToRecord(const uint8_t* in, HiScoreRecord& record) {
    std::memcpy(record.name, in, HiScoreRecord::kNameSize);
    record.score = static_cast<int32_t>(res::ReadLe32(in + HiScoreRecord::kNameSize));
}

// Reads a file's content back from its stored form: each 0x0D 0x0A pair is one 0x0A, a lone 0x0D
// stays as it is.
class TranslatingReader {
public:
    explicit TranslatingReader(std::FILE* file) : m_file(file) {}

    // Fills out with up to size content bytes; returns how many it got before the file ended.
    size_t Read(uint8_t* out, size_t size) {
        size_t got = 0;
        while (got < size) {
            int c = std::getc(m_file);
            if (c == EOF) break;
            if (c == kCarriageReturn) {
                const int next = std::getc(m_file);
                if (next == kLineFeed) {
                    c = kLineFeed;
                } else if (next != EOF) {
                    std::ungetc(next, m_file);
                }
            }
            out[got++] = static_cast<uint8_t>(c);
        }
        return got;
    }

private:
    std::FILE* m_file;
};

// Appends the stored form of the content: every 0x0A becomes 0x0D 0x0A.
void AppendTranslated(std::vector<uint8_t>& out, const uint8_t* in, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (in[i] == kLineFeed) out.push_back(kCarriageReturn);
        out.push_back(in[i]);
    }
}

// Writes all of data to fd, going on after interrupted or partial writes.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Where a save goes: the folder (open, for the *at calls) and the file's name in it.
struct SaveTarget {
    int directory = -1;
    std::string name;
    mode_t mode = 0666;  // the old file's permissions, kept by the new one

    SaveTarget() = default;
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;
    ~SaveTarget() {
        if (directory >= 0) ::close(directory);
    }
};

void SplitPath(const std::string& path, std::string& directory, std::string& name) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        directory = ".";
        name = path;
    } else {
        directory = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// Decides where the table is written. A link is followed only when it and the file it ends at both
// belong to the user running the game (a player's own link to a table kept elsewhere); a link of
// anyone else's, a dangling one, or anything but a regular file at the end is refused.
bool FindSaveTarget(const char* fileName, SaveTarget& target) {
    std::string path = fileName;
    struct stat link;
    if (::lstat(fileName, &link) == 0 && S_ISLNK(link.st_mode)) {
        if (link.st_uid != ::geteuid()) return false;
        char resolved[PATH_MAX];
        if (::realpath(fileName, resolved) == nullptr) return false;
        struct stat end;
        if (::stat(resolved, &end) != 0 || !S_ISREG(end.st_mode) || end.st_uid != ::geteuid()) return false;
        path = resolved;
    }
    std::string directory;
    SplitPath(path, directory, target.name);
    if (target.name.empty()) return false;
    target.directory = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target.directory < 0) return false;
    // Checked again in the folder itself, without following anything: a link put here meanwhile is
    // refused too.
    struct stat info;
    if (::fstatat(target.directory, target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(info.st_mode)) return false;
        // A file we may not write stays as it is, as it would if it were written in place.
        if (::faccessat(target.directory, target.name.c_str(), W_OK, AT_EACCESS) != 0) return false;
        target.mode = info.st_mode & 0777;
    } else if (errno != ENOENT) {
        return false;
    }
    return true;
}

// Creates a new, empty temporary file beside the target, never through a link and never opening
// anything that is already there; returns its descriptor (or -1) and its name in `name`. A stale
// "<name>.tmp" that is not a directory is removed first (only the name: a link's target is never
// touched); a directory in the way, or a name taken meanwhile, gives a name of the process's own.
int CreateTemporary(const SaveTarget& target, std::string& name) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    name = target.name + ".tmp";
    int fd = ::openat(target.directory, name.c_str(), flags, target.mode);
    if (fd >= 0 || errno != EEXIST) return fd;
    struct stat stale;
    if (::fstatat(target.directory, name.c_str(), &stale, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(stale.st_mode) &&
        ::unlinkat(target.directory, name.c_str(), 0) == 0) {
        fd = ::openat(target.directory, name.c_str(), flags, target.mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = target.name + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(attempt);
        fd = ::openat(target.directory, name.c_str(), flags, target.mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

CHiScoreTable::CHiScoreTable() = default;

CHiScoreTable::~CHiScoreTable() = default;

void CHiScoreTable::Create(int32_t count) {
    Destroy();
    if (count <= 0) return;
    m_records = std::make_unique<HiScoreRecord[]>(count);
    std::memset(m_records.get(), 0, sizeof(HiScoreRecord) * static_cast<size_t>(count));
    m_count = count;
}

void CHiScoreTable::Destroy() {
    m_records.reset();
    m_count = 0;
}

void CHiScoreTable::Clear() {
    if (m_count > 0) std::memset(m_records.get(), 0, sizeof(HiScoreRecord) * static_cast<size_t>(m_count));
}

int32_t CHiScoreTable::Qualifies(int32_t score) const {
    if (m_count <= 0) return 0;
    return score > m_records[m_count - 1].score ? 1 : 0;
}

void CHiScoreTable::Insert(const char* name, int32_t score) {
    int32_t place = 0;
    while (place < m_count && m_records[place].score >= score) ++place;
    if (place >= m_count) return;
    for (int32_t i = m_count - 1; i > place; --i) m_records[i] = m_records[i - 1];
    HiScoreRecord& record = m_records[place];
    const size_t length = name != nullptr ? strnlen(name, HiScoreRecord::kNameSize - 1) : 0;
    if (length > 0) std::memcpy(record.name, name, length);
    record.name[length] = '\0';
    record.score = score;
}

void CHiScoreTable::SetRecord(int32_t index, const char* name, int32_t score) {
    if (index < 0 || index >= m_count) return;
    HiScoreRecord& record = m_records[index];
    std::memset(record.name, 0, sizeof record.name);
    const size_t length = name != nullptr ? strnlen(name, HiScoreRecord::kNameSize - 1) : 0;
    if (length > 0) std::memcpy(record.name, name, length);
    record.score = score;
}

int32_t CHiScoreTable::GetScore(int32_t index) const {
    if (index < 0 || index >= m_count) return 0;
    return m_records[index].score;
}

std::string_view CHiScoreTable::GetName(int32_t index) const {
    if (index < 0 || index >= m_count) return {};
    const char* name = m_records[index].name;
    return {name, strnlen(name, HiScoreRecord::kNameSize)};
}

int32_t CHiScoreTable::Load(const char* fileName) {
    // Opened without waiting, so that a FIFO or a device in the file's place never blocks; anything
    // but a regular file (a directory too) holds no table and reads as no file.
    const int fd = ::open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat info;
    std::FILE* file = nullptr;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (file = ::fdopen(fd, "rb")) == nullptr) {
        ::close(fd);
        return 0;
    }

    TranslatingReader reader(file);
    uint8_t countBytes[4];
    if (reader.Read(countBytes, sizeof(countBytes)) == sizeof(countBytes)) {
        const int32_t stored = static_cast<int32_t>(res::ReadLe32(countBytes));
        const int32_t records = stored < m_count ? stored : m_count;
        uint8_t bytes[HiScoreRecord::kFileSize];
        for (int32_t i = 0; i < records; ++i) {
            // Bytes the file does not cover keep what the record held.
            RecordToBytes(m_records[i], bytes);
            const size_t got = reader.Read(bytes, sizeof(bytes));
            BytesToRecord(bytes, m_records[i]);
            if (got < sizeof(bytes)) break;
        }
    }
    std::fclose(file);
    return 1;
}

int32_t CHiScoreTable::Save(const char* fileName) const {
    std::vector<uint8_t> content;
    content.reserve(2 * (4 + static_cast<size_t>(m_count) * HiScoreRecord::kFileSize));
    uint8_t bytes[HiScoreRecord::kFileSize];
    res::WriteLe32(bytes, static_cast<uint32_t>(m_count));
    AppendTranslated(content, bytes, 4);
    for (int32_t i = 0; i < m_count; ++i) {
        RecordToBytes(m_records[i], bytes);
        AppendTranslated(content, bytes, sizeof(bytes));
    }

    SaveTarget target;
    if (!FindSaveTarget(fileName, target)) return 0;
    std::string temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0) return 0;
    bool ok = WriteAll(fd, content.data(), content.size());
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::renameat(target.directory, temporary.c_str(), target.directory, target.name.c_str()) == 0;
    if (!ok) {
        ::unlinkat(target.directory, temporary.c_str(), 0);
        return 0;
    }
    // Makes the rename durable; a folder that cannot be synced is left to the system.
    ::fsync(target.directory);
    return 1;
}
