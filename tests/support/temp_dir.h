// A fresh folder of a test's own under /tmp, so that files such as "HiScores.dat" never touch the
// tree; file helpers for what a test writes and reads there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Makes /tmp/<prefix>_XXXXXX; when `enter`, it is also the current directory until destroyed. The
// destructor goes back (if entered) and removes the folder, unless Keep was called.
class ScopedTempDir {
public:
    explicit ScopedTempDir(const std::string& prefix = "csg_test", bool enter = true) {
        std::string pattern = "/tmp/" + prefix + "_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
        m_dir = pattern;
        if (enter) {
            m_previous = std::filesystem::current_path();
            std::filesystem::current_path(m_dir);
        }
    }
    ~ScopedTempDir() {
        std::error_code ignored;
        if (!m_previous.empty()) std::filesystem::current_path(m_previous, ignored);
        if (m_keep) {
            std::fprintf(stderr, "folder kept: %s\n", m_dir.c_str());
        } else {
            std::filesystem::remove_all(m_dir, ignored);
        }
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_dir; }
    // Leaves the folder in place (its path is printed), e.g. to look into after a failure.
    void Keep() { m_keep = true; }

    // Names of the entries in the folder.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir)) names.push_back(entry.path().filename());
        return names;
    }

private:
    std::filesystem::path m_previous;  // empty when not entered
    std::filesystem::path m_dir;
    bool m_keep = false;
};

inline void WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(name, "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

inline std::vector<uint8_t> ReadFile(const char* name) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return bytes;
    for (int c = std::getc(file); c != EOF; c = std::getc(file)) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = std::make_unique<ScopedTempDir>(); }
    void TearDown() override { m_dir.reset(); }
    std::vector<std::string> DirectoryEntries() const { return m_dir->Entries(); }

    std::unique_ptr<ScopedTempDir> m_dir;
};
