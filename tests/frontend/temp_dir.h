// Runs a test in a fresh directory of its own, so that "HiScores.dat" never touches the tree.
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

// Makes a fresh directory under /tmp the current one; goes back and removes it when destroyed.
class ScopedTempDir {
public:
    ScopedTempDir() : m_previous(std::filesystem::current_path()) {
        char pattern[] = "/tmp/csg_frontend_XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
        std::filesystem::current_path(m_dir);
    }
    ~ScopedTempDir() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_dir, ignored);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    // Names of the entries in the directory.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir)) names.push_back(entry.path().filename());
        return names;
    }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_dir;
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
