#include "frontend/hi_score_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/replace_file.h"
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
    // but a regular file (a directory too) holds no table and reads as no file. Links are followed
    // only as the safe replacement follows them.
    m_loadError = 0;
    const int fd = control::OpenToRead(fileName);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) m_loadError = errno;
        return 0;
    }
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

bool CHiScoreTable::Write(int fd) const {
    std::vector<uint8_t> content;
    content.reserve(2 * (4 + static_cast<size_t>(m_count) * HiScoreRecord::kFileSize));
    uint8_t bytes[HiScoreRecord::kFileSize];
    res::WriteLe32(bytes, static_cast<uint32_t>(m_count));
    AppendTranslated(content, bytes, 4);
    for (int32_t i = 0; i < m_count; ++i) {
        RecordToBytes(m_records[i], bytes);
        AppendTranslated(content, bytes, sizeof(bytes));
    }
    return control::WriteAll(fd, content.data(), content.size());
}

int32_t CHiScoreTable::Save(const char* fileName) const {
    // The safe replacement (temporary beside it, never through a link, renamed once on disk).
    return control::ReplaceFile(fileName, [&](int fd) { return Write(fd); }) ? 1 : 0;
}
