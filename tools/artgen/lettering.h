// Text set in a TrueType font (FreeType) as a coverage mask, for the lettering of the pictures.
#pragma once

#include <string>
#include <vector>

namespace artgen {

struct Mask {
    int width = 0, height = 0;
    std::vector<float> cover;  // 0..1, top row first
    float At(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : cover[size_t(y) * size_t(width) + size_t(x)];
    }
};

class Lettering {
public:
    // Fails the program with a clear message when the font file is missing.
    explicit Lettering(const std::string& fontPath);
    ~Lettering();
    Lettering(const Lettering&) = delete;
    Lettering& operator=(const Lettering&) = delete;

    // The text at pixelSize, trimmed to its inked box; spacing adds pixels between letters.
    Mask Render(const std::string& text, int pixelSize, int spacing = 0, bool hinted = true) const;
    // The largest rendering of text that fits in width x height.
    Mask Fit(const std::string& text, int width, int height, int spacing = 0) const;

    // One character rendered crisply (1 bit, hinted) at the given size in pixels, widened by
    // widthScale; left and top place the mask relative to the pen on the baseline.
    struct Glyph {
        Mask mask;
        int left = 0, top = 0;
    };
    Glyph MonoGlyph(unsigned char c, float pixelHeight, float widthScale) const;

private:
    void* library_ = nullptr;
    void* face_ = nullptr;
};

// Fixed paths of the Debian fonts the lettering uses.
inline const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const char* kCondensedBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
inline const char* kMonoBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

}  // namespace artgen
