#include "platform/sdl/message_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// Printable ASCII from ' ' to '~', five columns a glyph, bit 0 the top row of seven.
constexpr uint8_t kFont[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},
    {0x36, 0x49, 0x55, 0x22, 0x50}, {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00},
    {0x00, 0x41, 0x22, 0x1C, 0x00}, {0x08, 0x2A, 0x1C, 0x2A, 0x08}, {0x08, 0x08, 0x3E, 0x08, 0x08},
    {0x00, 0x50, 0x30, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00},
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},
    {0x42, 0x61, 0x51, 0x49, 0x46}, {0x21, 0x41, 0x45, 0x4B, 0x31}, {0x18, 0x14, 0x12, 0x7F, 0x10},
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x36, 0x36, 0x00, 0x00},
    {0x00, 0x56, 0x36, 0x00, 0x00}, {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14},
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3E},
    {0x7E, 0x11, 0x11, 0x11, 0x7E}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},
    {0x7F, 0x41, 0x41, 0x22, 0x1C}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x01, 0x01},
    {0x3E, 0x41, 0x41, 0x51, 0x32}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00},
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},
    {0x7F, 0x02, 0x04, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7F, 0x01, 0x01}, {0x3F, 0x40, 0x40, 0x40, 0x3F},
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x7F, 0x20, 0x18, 0x20, 0x7F}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x03, 0x04, 0x78, 0x04, 0x03}, {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x00},
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x7F, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78},
    {0x7F, 0x48, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7F},
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x08, 0x7E, 0x09, 0x01, 0x02}, {0x08, 0x14, 0x54, 0x54, 0x3C},
    {0x7F, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x44, 0x3D, 0x00},
    {0x00, 0x7F, 0x10, 0x28, 0x44}, {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x18, 0x04, 0x78},
    {0x7C, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0x7C, 0x14, 0x14, 0x14, 0x08},
    {0x08, 0x14, 0x14, 0x18, 0x7C}, {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20},
    {0x04, 0x3F, 0x44, 0x40, 0x20}, {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C},
    {0x3C, 0x40, 0x30, 0x40, 0x3C}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x0C, 0x50, 0x50, 0x50, 0x3C},
    {0x44, 0x64, 0x54, 0x4C, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7F, 0x00, 0x00},
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x10, 0x08, 0x08, 0x10, 0x08},
};

constexpr int kDot = 2;                 // screen pixels per font pixel
constexpr int kAdvance = 6 * kDot;      // five columns and a gap
constexpr int kLineHeight = 10 * kDot;  // seven rows and the leading
constexpr int kMargin = 24;
constexpr int kButtonWidth = 96, kButtonHeight = 32;
constexpr size_t kColumns = 52;

struct Layout {
    int width = 0, height = 0;
    SDL_Rect button{};
};

Layout Measure(const std::vector<std::string>& lines) {
    size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    Layout l;
    l.width = std::max(280, static_cast<int>(longest) * kAdvance + 2 * kMargin);
    const int textHeight = static_cast<int>(std::max<size_t>(lines.size(), 1)) * kLineHeight;
    l.height = kMargin + textHeight + kMargin + kButtonHeight + kMargin / 2 + 4;
    l.button = {(l.width - kButtonWidth) / 2, kMargin + textHeight + kMargin, kButtonWidth, kButtonHeight};
    return l;
}

void Text(SDL_Surface* s, int x, int y, const std::string& line, Uint32 ink) {
    for (unsigned char c : line) {
        const uint8_t* glyph = kFont[(c >= 32 && c < 127 ? c : '?') - 32];
        for (int column = 0; column < 5; ++column)
            for (int row = 0; row < 7; ++row)
                if (glyph[column] & (1 << row)) {
                    SDL_Rect dot{x + column * kDot, y + row * kDot, kDot, kDot};
                    SDL_FillRect(s, &dot, ink);
                }
        x += kAdvance;
    }
}

void Draw(SDL_Window* window, const std::vector<std::string>& lines, const Layout& l, bool pressed) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s == nullptr) return;
    const Uint32 paper = SDL_MapRGB(s->format, 0xE4, 0xE4, 0xE4), ink = SDL_MapRGB(s->format, 0x10, 0x10, 0x10);
    SDL_FillRect(s, nullptr, paper);
    int y = kMargin;
    for (const std::string& line : lines) {
        Text(s, kMargin, y, line, ink);
        y += kLineHeight;
    }
    SDL_FillRect(s, &l.button, ink);
    SDL_Rect face{l.button.x + 2, l.button.y + 2, l.button.w - 4, l.button.h - 4};
    SDL_FillRect(s, &face, SDL_MapRGB(s->format, pressed ? 0xA8 : 0xC8, pressed ? 0xA8 : 0xC8, pressed ? 0xA8 : 0xC8));
    Text(s, l.button.x + (l.button.w - 2 * kAdvance + kDot) / 2, l.button.y + (l.button.h - 7 * kDot) / 2, "OK", ink);
    SDL_UpdateWindowSurface(window);
}

bool Inside(const SDL_Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

}  // namespace

std::vector<std::string> CMessageWindow::Wrap(const std::string& text, size_t columns) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        do {
            if (paragraph.size() <= columns) {
                lines.push_back(paragraph);
                break;
            }
            size_t cut = paragraph.rfind(' ', columns);
            const bool atSpace = cut != std::string::npos && cut > 0;
            if (!atSpace) cut = columns;
            lines.push_back(paragraph.substr(0, cut));
            paragraph.erase(0, atSpace ? cut + 1 : cut);
        } while (!paragraph.empty());
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

bool CMessageWindow::Show(SDL_Window* owner, const std::string& caption, const std::string& text, bool (*stop)()) {
    if (stop != nullptr && stop()) return false;
    const std::vector<std::string> lines = Wrap(text, kColumns);
    const Layout layout = Measure(lines);
    // Our own pixels, never a renderer behind them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow(caption.empty() ? "Citadelskyguard" : caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, layout.width, layout.height,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_UTILITY);
    if (window == nullptr) return false;
    if (owner != nullptr) SDL_SetWindowModalFor(window, owner);
    SDL_RaiseWindow(window);
    const Uint32 id = SDL_GetWindowID(window);
    std::vector<SDL_Event> others;  // events of other windows, given back afterwards
    bool pressed = false, done = false, stopped = false;
    Draw(window, lines, layout, pressed);
    while (!done) {
        if (stop != nullptr && stop()) {
            stopped = true;
            break;
        }
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 50)) continue;
        switch (e.type) {
            case SDL_WINDOWEVENT:
                if (e.window.windowID != id) {
                    others.push_back(e);
                } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    done = true;
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    Draw(window, lines, layout, pressed);
                }
                break;
            case SDL_KEYDOWN:
                if (e.key.windowID == id && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER ||
                                             e.key.keysym.sym == SDLK_SPACE || e.key.keysym.sym == SDLK_ESCAPE))
                    done = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT &&
                    Inside(layout.button, e.button.x, e.button.y)) {
                    pressed = true;
                    Draw(window, lines, layout, pressed);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT && pressed) {
                    done = Inside(layout.button, e.button.x, e.button.y);
                    pressed = false;
                    Draw(window, lines, layout, pressed);
                }
                break;
            case SDL_QUIT: others.push_back(e); break;
            default: break;  // the game's keys and mouse belong to no one while the box shows
        }
    }
    SDL_DestroyWindow(window);
    for (SDL_Event& e : others) SDL_PushEvent(&e);
    return !stopped;
}

}  // namespace platform
