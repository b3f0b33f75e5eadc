// SHA-256 (FIPS 180-4) of a byte stream fed in pieces: the digest of a trace, and the hash a
// challenge's attack streams are seeded from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CSha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    CSha256();
    void Update(const void* data, size_t size);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    // The digest of everything fed so far; the object starts again afterwards.
    Digest Finish();

    static Digest Of(std::string_view text);
    // 64 lowercase hex digits.
    static std::string Hex(const Digest& digest);

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 8> m_state;
    std::array<uint8_t, 64> m_buffer{};
    size_t m_buffered = 0;
    uint64_t m_length = 0;  // bytes fed
};
