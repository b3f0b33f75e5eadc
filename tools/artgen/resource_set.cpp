/*
 * Encodes pictures as BMP and sounds as WAVE bytes in memory, then saves them. The Add methods
 * finish the file bytes at once and append the result to a list, so Write just copies bytes and
 * builds the manifest. Put16 and Put32 append the low byte first, as both formats require, so
 * fields must be pushed in file order. A picture also keeps its colours and key flags top row
 * first, whereas the rows in its file run from the bottom up. Names become file names and manifest
 * fields, so they must contain no spaces.
 */
#include "tools/artgen/resource_set.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace artgen {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void BmpHeaders(std::vector<uint8_t>& out, int w, int h, int bits, uint32_t paletteSize) {
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, and (15 + 3) &
    // ~3 gives 16.
    const uint32_t stride = (uint32_t(w) * uint32_t(bits) / 8 + 3) & ~3u;
    const uint32_t offset = 14 + 40 + paletteSize * 4;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + stride * uint32_t(h));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, uint32_t(w));
    Put32(out, uint32_t(h));  // bottom-up
    Put16(out, 1);
    Put16(out, uint32_t(bits));
    Put32(out, 0);  // BI_RGB
    Put32(out, stride * uint32_t(h));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, paletteSize);
    Put32(out, 0);
}

}  // namespace

// Maps -1, 0 and 1 to 1, 128 and 255; the clamp keeps louder input from wrapping round.
uint8_t ToU8(float s) { return uint8_t(std::clamp(int(std::lround(128.0f + s * 127.0f)), 0, 255)); }

int16_t ToS16(float s) { return int16_t(std::clamp(int(std::lround(s * 32767.0f)), -32768, 32767)); }

void ResourceSet::AddIndexed(const std::string& name, const Canvas& canvas, float alphaCut) {
    AddIndexed(name, Quantize(canvas, alphaCut));
}

void ResourceSet::AddIndexed(const std::string& name, const IndexedImage& image) {
    Picture p{name, image.width, image.height, 8, {}, {}, {}};
    BmpHeaders(p.file, image.width, image.height, 8, 256);
    // Entries are stored blue, green, red, zero. The header announced 256 of them, so the palette
    // must hold exactly that many or the pixel offset would be wrong.
    for (uint32_t c : image.palette) {
        p.file.push_back(uint8_t(c));
        p.file.push_back(uint8_t(c >> 8));
        p.file.push_back(uint8_t(c >> 16));
        p.file.push_back(0);
    }
    const int stride = (image.width + 3) & ~3;
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < stride; ++x) {
            p.file.push_back(x < image.width ? image.pixels[size_t(y) * size_t(image.width) + size_t(x)] : 0);
        }
    }
    for (uint8_t i : image.pixels) {
        p.rgb.push_back(image.palette[i]);
        p.key.push_back(i == 0);
    }
    pictures_.push_back(std::move(p));
}

void ResourceSet::AddTrueColour(const std::string& name, const Canvas& canvas) {
    const int w = canvas.width(), h = canvas.height();
    Picture p{name, w, h, 24, {}, {}, {}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = PackRgb(canvas.At(x, y));
            p.rgb.push_back(rgb);
            // Here the key goes by the packed colour, not by a palette index: a pixel that comes
            // out as pure black counts as transparent.
            p.key.push_back(rgb == 0);
        }
    }
    BmpHeaders(p.file, w, h, 24, 0);
    const int pad = ((w * 3 + 3) & ~3) - w * 3;
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = p.rgb[size_t(y) * size_t(w) + size_t(x)];
            p.file.push_back(uint8_t(c));
            p.file.push_back(uint8_t(c >> 8));
            p.file.push_back(uint8_t(c >> 16));
        }
        for (int i = 0; i < pad; ++i) p.file.push_back(0);
    }
    pictures_.push_back(std::move(p));
}

void ResourceSet::AddWave(const std::string& name, int rate, int bits, const std::vector<float>& samples) {
    Sound s{name, rate, bits, {}};
    const uint32_t bytes = uint32_t(samples.size()) * uint32_t(bits / 8);
    s.file = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header but includes the pad byte: three 8-bit
    // samples give 36 + 3 + 1 = 40, while the data chunk below still states 3.
    Put32(s.file, 36 + bytes + (bytes & 1));
    for (char c : std::string("WAVEfmt ")) s.file.push_back(uint8_t(c));
    Put32(s.file, 16);
    Put16(s.file, 1);
    Put16(s.file, 1);
    Put32(s.file, uint32_t(rate));
    Put32(s.file, uint32_t(rate * bits / 8));
    Put16(s.file, uint32_t(bits / 8));
    Put16(s.file, uint32_t(bits));
    for (char c : std::string("data")) s.file.push_back(uint8_t(c));
    Put32(s.file, bytes);
    for (float v : samples) {
        if (bits == 8) {
            s.file.push_back(ToU8(v));
        } else {
            Put16(s.file, uint16_t(ToS16(v)));
        }
    }
    if (bytes & 1) s.file.push_back(0);
    sounds_.push_back(std::move(s));
}

// Returns the first picture of that name. The pointer refers into the vector, so adding another
// picture may invalidate it.
const Picture* ResourceSet::FindPicture(const std::string& name) const {
    for (const Picture& p : pictures_) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

bool ResourceSet::Write(const std::string& folder) const {
    std::error_code error;
    // The error code is not looked at here: if the folder could not be made, the first save fails
    // to open its file and Write returns false.
    std::filesystem::create_directories(folder, error);
    std::string manifest;
    auto save = [&](const std::string& file, const std::vector<uint8_t>& bytes) {
        std::ofstream out(folder + "/" + file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(out);
    };
    for (const Picture& p : pictures_) {
        if (!save(p.name + ".bmp", p.file)) return false;
        manifest += "bitmap " + p.name + " " + p.name + ".bmp\n";
    }
    for (const Sound& s : sounds_) {
        if (!save(s.name + ".wav", s.file)) return false;
        manifest += "wave " + s.name + " " + s.name + ".wav\n";
    }
    // The manifest goes last, so a failed picture or sound ends the call before a new manifest is
    // written.
    return save("manifest.txt", std::vector<uint8_t>(manifest.begin(), manifest.end()));
}

}  // namespace artgen
