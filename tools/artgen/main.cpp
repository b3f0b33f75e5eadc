// csg_artgen [--out FOLDER] [--sheet FOLDER] [--icons FOLDER]: draws every picture and synthesises
// every sound of the game, writes them as BMP and WAVE files with a manifest for the packer, and
// optionally a contact sheet of them all and the program's icons.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/artgen/art.h"
#include "tools/artgen/contact_sheet.h"
#include "tools/artgen/icons.h"

int main(int argc, char** argv) {
    std::string out, sheet, icons;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--out") == 0) {
            out = argv[i + 1];
        } else if (std::strcmp(argv[i], "--sheet") == 0) {
            sheet = argv[i + 1];
        } else if (std::strcmp(argv[i], "--icons") == 0) {
            icons = argv[i + 1];
        }
    }
    if (out.empty() && sheet.empty() && icons.empty()) {
        std::fprintf(stderr, "usage: csg_artgen [--out FOLDER] [--sheet FOLDER] [--icons FOLDER]\n");
        return 2;
    }
    artgen::ResourceSet set;
    artgen::MakeBackdrops(set);
    artgen::MakeLettering(set);
    artgen::MakeUnits(set);
    artgen::MakeEffects(set);
    artgen::MakeSounds(set);
    if (!out.empty() && !set.Write(out)) {
        std::fprintf(stderr, "csg_artgen: cannot write to %s\n", out.c_str());
        return 1;
    }
    if (!sheet.empty() && !artgen::WriteContactSheet(set, sheet)) {
        std::fprintf(stderr, "csg_artgen: cannot write the contact sheet to %s\n", sheet.c_str());
        return 1;
    }
    if (!icons.empty() && !artgen::WriteIcons(set, icons)) {
        std::fprintf(stderr, "csg_artgen: cannot write the icons to %s\n", icons.c_str());
        return 1;
    }
    return 0;
}
