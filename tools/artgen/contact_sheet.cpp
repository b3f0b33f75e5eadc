/*
 * Writes a finished ResourceSet out as images and sound files for inspection by eye and ear.
 * WriteContactSheet lays out all pictures, enlarges the font and sprites, composes mock-ups of
 * game screens, plots the sounds and saves each one as a wav file. The helpers paint opaque pixels
 * on a Sheet, which clips at its borders, so drawing order decides what is seen. A failed save
 * clears the returned flag but the remaining output is still attempted, and pictures missing from
 * the set are skipped in the mock-ups without counting as failures.
 */
#include "tools/artgen/contact_sheet.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "tools/artgen/lettering.h"

namespace artgen {
namespace {

// A plain RGB image for the sheets.
struct Sheet {
    int width, height;
    // Three bytes per pixel, row by row from the top, without padding.
    std::vector<uint8_t> rgb;
    Sheet(int w, int h, uint32_t fill) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3) {
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i) Put(i, fill);
    }
    // Takes a colour as 0xRRGGBB and does not check the index; Set is the entry that clips.
    void Put(size_t i, uint32_t c) {
        rgb[i * 3] = uint8_t(c >> 16), rgb[i * 3 + 1] = uint8_t(c >> 8), rgb[i * 3 + 2] = uint8_t(c);
    }
    void Set(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) Put(size_t(y) * size_t(width) + size_t(x), c);
    }
    void Rect(int x0, int y0, int w, int h, uint32_t c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) Set(x, y, c);
    }
    bool Save(const std::string& path) const {
        // The last argument is the length of a row in bytes.
        return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
    }
};

// Draws a picture the way the game shows it: black skipped when keyed, scaled by nearest pixel.
void Blit(Sheet& s, const Picture& p, int dx, int dy, bool keyed, int outW = 0, int outH = 0, int srcX = 0,
          int srcW = 0) {
    // Zero means the default: the full width of the picture, and its natural size. A caller that
    // passes outW must pass outH too, or no rows are drawn.
    if (srcW == 0) srcW = p.width;
    if (outW == 0) outW = srcW, outH = p.height;
    for (int y = 0; y < outH; ++y) {
        for (int x = 0; x < outW; ++x) {
            // Integer division picks the nearest source pixel. With 16 source columns stretched to
            // 48, x = 0 to 2 reads column 0 and x = 47 reads column 15.
            const size_t i = size_t(y * p.height / outH) * size_t(p.width) + size_t(srcX + x * srcW / outW);
            if (keyed && p.key[i]) continue;
            s.Set(dx + x, dy + y, p.rgb[i]);
        }
    }
}

void Label(Sheet& s, const Lettering& font, const std::string& text, int x, int y, uint32_t c) {
    const Mask m = font.Render(text, 11);
    for (int j = 0; j < m.height; ++j) {
        for (int i = 0; i < m.width; ++i) {
            // A Sheet has no alpha, so the soft mask is cut to on or off at this threshold.
            if (m.At(i, j) > 0.45f) s.Set(x + i, y + j, c);
        }
    }
}

// Text through the game's font strip, as the bitmap font draws it.
void Text(Sheet& s, const ResourceSet& set, const std::string& text, int x, int y, bool keyed = true) {
    const Picture* font = set.FindPicture("Font");
    if (!font) return;
    for (size_t k = 0; k < text.size(); ++k) {
        // The signed conversion makes bytes from 128 up negative, so the range test below drops
        // them as well.
        const int ch = static_cast<signed char>(text[k]);
        // A skipped character still takes up its 16 pixels, because positions come from k.
        if (ch < 32 || ch > 122) continue;
        // Glyphs sit in cells 16 wide starting with the space; the first column and row of a cell
        // are passed over. 'A' is 65, so its pixels start at 33 * 16 + 1 = 529.
        const int cx = (ch - 32) * 16 + 1;
        for (int j = 1; j < 16; ++j) {
            for (int i = 0; i < 15; ++i) {
                const size_t at = size_t(j) * size_t(font->width) + size_t(cx + i);
                if (keyed && font->key[at]) continue;
                s.Set(x + int(k) * 16 + i, y + j - 1, font->rgb[at]);
            }
        }
    }
}

void Put(Sheet& s, const ResourceSet& set, const std::string& name, int x, int y, bool keyed = true, int w = 0,
         int h = 0) {
    // A missing picture is simply left out, so a mock-up can be made from an incomplete set.
    if (const Picture* p = set.FindPicture(name)) Blit(s, *p, x, y, keyed, w, h);
}

void PutCentred(Sheet& s, const ResourceSet& set, const std::string& name, int cx, int cy, int size = 0) {
    if (const Picture* p = set.FindPicture(name)) {
        // A given size forces a square, which lets the caller shrink or enlarge an explosion.
        const int w = size ? size : p->width, h = size ? size : p->height;
        Blit(s, *p, cx - w / 2, cy - h / 2, true, w, h);
    }
}

// Draws back to front: sky, stars, ground, then units, explosions and score. ruins swaps in a
// wrecked gun and two wrecked cities.
void Battlefield(Sheet& s, const ResourceSet& set, bool ruins) {
    Put(s, set, "ScoreBackground", 0, 0);
    const int stars[][3] = {{40, 80, 0},   {130, 150, 3}, {220, 60, 0},  {310, 200, 5}, {420, 120, 0},
                            {520, 260, 2}, {600, 90, 0},  {70, 300, 4},  {360, 320, 0}, {470, 40, 1},
                            {250, 280, 0}, {560, 180, 0}, {160, 230, 6}, {20, 190, 0}};
    for (const auto& st : stars) Put(s, set, "star" + std::to_string(st[2]), st[0], st[1]);
    Put(s, set, "Ground", 0, 360);
    for (int i = 0; i < 9; ++i) {  // a puff every 20 pixels of flight, the oldest dissolving
        // Runs from SMOKE9 at (150, 150) to SMOKE1 at (238, 286).
        PutCentred(s, set, "SMOKE" + std::to_string(std::max(1, 9 - i)), 150 + i * 11, 150 + i * 17);
    }
    PutCentred(s, set, "Missile17", 290, 350);
    PutCentred(s, set, "Missile20", 380, 250);
    PutCentred(s, set, "Missile3", 480, 220);
    Put(s, set, "RightGunBase", 0, 401);
    // 592 is 640 less the 48 columns of a gun base, so it touches the right edge.
    Put(s, set, ruins ? "SmashedGun" : "LeftGunBase", 592, 401);
    for (int i = 0; i < 5; ++i) {
        Put(s, set, ruins && (i == 1 || i == 3) ? "SmashedCity" : "City", 100 + 100 * i, 437);
    }
    Text(s, set, "25", 0, 466);
    // The wrecked gun is 64 rows high instead of 65, so the number beneath moves up by one row.
    Text(s, set, ruins ? "0" : "17", 592, ruins ? 465 : 466);
    PutCentred(s, set, "EXPLOSION7", 420, 300, 90);
    PutCentred(s, set, "EXPLOSION15", 250, 130, 40);
    // Shares its centre with the scaled EXPLOSION7 and is drawn on top of it.
    PutCentred(s, set, "SMALLEXPLOSION4", 420, 300);
    PutCentred(s, set, "PLANE2", 520, 100);
    Put(s, set, "ScoreTitles", 0, 0);
    Text(s, set, "12500", 0, 20);
    Text(s, set, "75000", 300, 20);
    Text(s, set, "0", 512, 20);
}

}  // namespace

bool WriteContactSheet(const ResourceSet& set, const std::string& folder) {
    std::error_code error;
    // Creates the folder itself along with its subfolder. The error is not examined here; if the
    // folder is unusable, the saves below report it.
    std::filesystem::create_directories(folder + "/sounds", error);
    const Lettering font(kBoldFont);
    bool ok = true;

    // Every picture, labelled, on a tinted ground that shows the transparent pixels.
    const int sheetWidth = 1600;
    int x = 8, y = 8, rowHeight = 0;
    // The layout is worked out first and drawn afterwards, because the height of the sheet is
    // known only once every tile has its place.
    struct Tile {
        const Picture* p;
        int x, y, scale;
    };
    std::vector<Tile> tiles;
    for (const Picture& p : set.pictures()) {
        const int scale = (p.width <= 64 && p.height <= 64) ? 2 : 1;
        // A tile is at least as wide as its name, so labels of narrow pictures do not run into the
        // next tile; 16 rows are added for the label.
        const int w = std::max(p.width * scale, font.Render(p.name, 11).width + 6), h = p.height * scale + 16;
        // Starts a new row below the tallest tile of the current one when this tile would pass the
        // right margin.
        if (x + w > sheetWidth - 8) x = 8, y += rowHeight + 8, rowHeight = 0;
        tiles.push_back({&p, x, y, scale});
        x += w + 8;
        rowHeight = std::max(rowHeight, h);
    }
    Sheet sheet(sheetWidth, y + rowHeight + 8, 0x202028);
    for (const Tile& t : tiles) {
        Label(sheet, font, t.p->name + (t.p->bits == 24 ? " (24)" : ""), t.x, t.y, 0xE0E0E0);
        const int w = t.p->width * t.scale, h = t.p->height * t.scale;
        // An 8-pixel chequer goes under the picture first. The keyed Blit leaves it showing
        // through, which tells transparent pixels from black ones.
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) sheet.Set(t.x + i, t.y + 14 + j, ((i / 8 + j / 8) & 1) ? 0x3A203A : 0x2A182A);
        Blit(sheet, *t.p, t.x, t.y + 14, true, w, h);
    }
    ok &= sheet.Save(folder + "/contact_sheet.png");

    if (const Picture* strip = set.FindPicture("Font")) {  // the glyphs at 3x, 32 to a row
        // 96 glyphs in three rows of 32, each 16 pixel cell enlarged to 48, give a sheet of 1536
        // by 144.
        Sheet zoom(32 * 16 * 3, 3 * 16 * 3, 0x101018);
        for (int k = 0; k < 96; ++k) {
            // Not keyed, so the background of each cell is visible too.
            Blit(zoom, *strip, (k % 32) * 48, (k / 32) * 48, false, 48, 48, k * 16, 16);
        }
        ok &= zoom.Save(folder + "/font_zoom.png");
    }

    {  // the sprites enlarged, a few groups to a sheet
        struct Row {
            std::string base;
            // A range of numbered pictures, both ends included. first = last = -1 stands for a
            // single picture whose name has no number.
            int first, last, scale;
        };
        const std::vector<std::vector<Row>> sheets = {
            {{"SMALLEXPLOSION", 1, 6, 3}, {"SMALLEXPLOSION", 7, 12, 3}, {"SMOKE", 1, 9, 4}, {"star", 0, 8, 4}},
            {{"Missile", 0, 11, 3},
             {"Missile", 12, 23, 3},
             {"Missile", 24, 35, 3},
             {"PLANE", 0, 4, 3},
             {"PLANE", 5, 8, 3}},
            {{"EXPLOSION", 1, 8, 1}, {"EXPLOSION", 9, 16, 1}, {"EXPLOSION", 17, 24, 1}, {"EXPLOSION", 25, 30, 1}},
            {{"Mouse", -1, -1, 4},
             {"RightGunBase", -1, -1, 4},
             {"LeftGunBase", -1, -1, 4},
             {"SmashedGun", -1, -1, 4},
             {"City", -1, -1, 4},
             {"SmashedCity", -1, -1, 4},
             {"QORCOPYRIGHT", -1, -1, 4},
             {"BonusCity", -1, -1, 2}}};
        int number = 0;
        for (const auto& rows : sheets) {
            Sheet zoom(1200, 1000, 0x000000);
            int x = 0, y = 0, h = 0;
            for (const Row& r : rows) {
                for (int k = r.first; k <= r.last; ++k) {
                    const Picture* p = set.FindPicture(k < 0 ? r.base : r.base + std::to_string(k));
                    if (!p) continue;
                    const int w = p->width * r.scale;
                    // Wraps at the sheet's width; anything below row 1000 is clipped by Set.
                    if (x + w > 1200) x = 0, y += h + 6, h = 0;
                    Blit(zoom, *p, x, y, true, w, p->height * r.scale);
                    x += w + 6;
                    h = std::max(h, p->height * r.scale);
                }
                // A numbered series ends its row, while single pictures continue beside one
                // another.
                if (r.first >= 0) x = 0, y += h + 6, h = 0;
            }
            ok &= zoom.Save(folder + "/zoom" + std::to_string(++number) + ".png");
        }
    }

    Sheet battle(640, 480, 0);
    Battlefield(battle, set, false);
    ok &= battle.Save(folder + "/mockup_battlefield.png");

    Sheet over(640, 480, 0);
    Battlefield(over, set, true);
    Put(over, set, "GameOver", 110, 70);
    Text(over, set, "Player 1 bows out with 12500 pts", 100, 300);
    ok &= over.Save(folder + "/mockup_game_over.png");

    Sheet entry(640, 480, 0);
    Battlefield(entry, set, false);
    Put(entry, set, "GreatScore", 150, 100);
    Put(entry, set, "BonusCity", 200, 300);
    ok &= entry.Save(folder + "/mockup_name_entry.png");

    Sheet menu(640, 480, 0);
    Put(menu, set, "Title", 0, 0, false);
    Put(menu, set, "checker", 180, 140);
    const char* lines[] = {"CITADELSKYGUARD", "---------------", "", "   1 PLAYER", "   2 PLAYERS", "", "     QUIT"};
    for (int i = 0; i < 7; ++i) {
        // A black bar behind the 1 PLAYER line, painted before the text, marks it as the selected
        // entry.
        if (i == 3) menu.Rect(192, 150 + 20 * i, 240, 16, 0);
        Text(menu, set, lines[i], 192, 150 + 20 * i);
    }
    Put(menu, set, "QORCOPYRIGHT", 545, 453);
    // The reticle's centre is pixel 16 of its picture, so subtracting 16 aims it at (300, 215), on
    // the selected line.
    Put(menu, set, "Mouse", 300 - 16, 215 - 16);
    ok &= menu.Save(folder + "/mockup_menu.png");

    Sheet credits(640, 480, 0);
    Put(credits, set, "Title", 0, 0, false);
    // The middle lines run through digits, both alphabets and punctuation, which shows those
    // glyphs at game size.
    const char* credit[] = {"Credits:",
                            "  Coding & cobbling",
                            "  together of lame GFX:",
                            "    Somebody",
                            "",
                            "Greets to:",
                            "  #0123456789",
                            "  abcdefghijklmnopq",
                            "  rstuvwxyz!?%&'()",
                            "  ABCDEFGHIJKLMNOPQ",
                            "  RSTUVWXYZ*+,-./:;",
                            "  <=>@[\\]^_`\"",
                            "And everyone else!"};
    for (int i = 0; i < 13; ++i) Text(credits, set, credit[i], 120, 70 + 24 * i);
    Put(credits, set, "QORCOPYRIGHT", 545, 453);
    ok &= credits.Save(folder + "/mockup_credits.png");

    Sheet logo(640, 480, 0);
    const int stars[][2] = {{30, 40}, {600, 30}, {500, 380}, {80, 330}, {330, 20}, {620, 300}};
    for (const auto& st : stars) Put(logo, set, "star0", st[0], st[1]);
    // The puffs cycle through SMOKE1 to SMOKE3 from x = 20 to 110 and lead up to the missile at
    // 130, whose heading 9 points right.
    for (int i = 0; i < 10; ++i) PutCentred(logo, set, "SMOKE" + std::to_string(1 + i % 3), 20 + i * 10, 60);
    PutCentred(logo, set, "Missile9", 130, 60);
    Put(logo, set, "MissileLogo", 100, 100, false);
    Text(logo, set, "Hit Fire!", 254, 400);
    Put(logo, set, "QORCOPYRIGHT", 545, 453);
    ok &= logo.Save(folder + "/mockup_logo.png");

    Sheet scores(640, 480, 0);
    Put(scores, set, "ScoreBackground", 0, 0);
    // The same stars as on the logo screen, moved 40 rows down.
    for (const auto& st : stars) Put(scores, set, "star0", st[0], st[1] + 40);
    const char* table[] = {"HIGH SCORES", "", "1. ABC  75000", "2. XYZ  50000", "3. QOR  25000"};
    for (int i = 0; i < 5; ++i) Text(scores, set, table[i], 160, 120 + 30 * i);
    Text(scores, set, "Hit Fire!", 254, 400);
    ok &= scores.Save(folder + "/mockup_hiscores.png");

    {  // the sounds' waveforms, 1000 columns each, full scale to the band's edges
        const int bandHeight = 90;
        Sheet waves(1000, int(set.sounds().size()) * bandHeight, 0x101018);
        int band = 0;
        for (const Sound& snd : set.sounds()) {
            // Samples are taken to start after a 44 byte header, so each file must be at least
            // that long. step is 1 or 2 bytes, and successive samples are plotted as one channel.
            const size_t bytes = snd.file.size() - 44, step = size_t(snd.bits / 8);
            const size_t count = bytes / step;
            const int top = band * bandHeight, mid = top + bandHeight / 2;
            waves.Rect(0, mid, 1000, 1, 0x303040);
            for (int x = 0; x < 1000; ++x) {
                // Starts with the limits reversed, so a column that receives no samples can be
                // recognised.
                float lo = 1, hi = -1;
                // The end of one column is the start of the next, so each sample is counted
                // exactly once even when count is not a multiple of 1000.
                for (size_t i = count * size_t(x) / 1000; i < count * size_t(x + 1) / 1000; ++i) {
                    const uint8_t* p = snd.file.data() + 44 + i * step;
                    // 8-bit wav samples are unsigned around 128, while 16-bit ones are signed with
                    // the low byte first; both end up between -1 and 1.
                    const float v = step == 1 ? (float(*p) - 128.0f) / 128.0f
                                              : float(int16_t(uint16_t(p[0] | p[1] << 8))) / 32768.0f;
                    lo = std::min(lo, v), hi = std::max(hi, v);
                }
                // With fewer than 1000 samples some columns stay empty, and only the centre line
                // shows there.
                if (hi < lo) continue;
                // Full scale is 40 pixels to either side of the centre, inside the band's 45. The
                // height is at least 1, so silence still draws a line.
                waves.Rect(x, mid - int(hi * 40), 1, std::max(1, int((hi - lo) * 40)), 0x60C0FF);
            }
            // The length is cut to tenths of a second in whole numbers: 33075 samples at 22050 Hz
            // give 15, printed as 1.5.
            Label(waves, font,
                  snd.name + "  " + std::to_string(snd.rate) + " Hz " + std::to_string(snd.bits) + " bits  " +
                      std::to_string(count * 10 / size_t(snd.rate) / 10) + "." +
                      std::to_string(count * 10 / size_t(snd.rate) % 10) + " s",
                  4, top + 2, 0xFFFFFF);
            ++band;
        }
        ok &= waves.Save(folder + "/sounds.png");
    }

    for (const Sound& snd : set.sounds()) {
        std::ofstream out(folder + "/sounds/" + snd.name + ".wav", std::ios::binary);
        // The stored bytes already include the header, so they go out unchanged.
        out.write(reinterpret_cast<const char*>(snd.file.data()), std::streamsize(snd.file.size()));
        // Also catches a file that could not be opened, since the stream is then already in a
        // failed state.
        ok &= bool(out);
    }
    return ok;
}

}  // namespace artgen
