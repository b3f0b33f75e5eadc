// The generated pictures and sounds, encoded as the files the game carries (Windows BMP, PCM WAVE),
// kept in memory for the contact sheet and written out with a manifest for the packer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/artgen/canvas.h"
#include "tools/artgen/indexed_image.h"

namespace artgen {

struct Picture {
    std::string name;
    int width, height, bits;
    std::vector<uint8_t> file;
    std::vector<uint32_t> rgb;  // what the game shows, 0xRRGGBB, top row first
    std::vector<uint8_t> key;   // 1 where the pixel is colour 0 (transparent under a colour key)
};

struct Sound {
    std::string name;
    int rate, bits;
    std::vector<uint8_t> file;
};

class ResourceSet {
public:
    // 8-bit palettised picture of the canvas.
    void AddIndexed(const std::string& name, const Canvas& canvas, float alphaCut = 0.4f);
    void AddIndexed(const std::string& name, const IndexedImage& image);
    // 24-bit picture of the canvas composited over black.
    void AddTrueColour(const std::string& name, const Canvas& canvas);
    // Mono PCM; samples in [-1, 1], 8 or 16 bits.
    void AddWave(const std::string& name, int rate, int bits, const std::vector<float>& samples);

    const std::vector<Picture>& pictures() const { return pictures_; }
    const std::vector<Sound>& sounds() const { return sounds_; }
    const Picture* FindPicture(const std::string& name) const;

    // Writes every file and manifest.txt into folder (created if missing); false on failure.
    bool Write(const std::string& folder) const;

private:
    std::vector<Picture> pictures_;
    std::vector<Sound> sounds_;
};

// 8-bit sample value for s in [-1, 1] (128 is silence).
uint8_t ToU8(float s);
int16_t ToS16(float s);

}  // namespace artgen
