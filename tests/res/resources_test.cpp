// The embedded resources: the full list with sizes and formats, lookup by kind and name, omission,
// test resources and the description of damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "res/resources.h"
#include "tests/support/media_files.h"

namespace {

using media_files::SilentWave;

// Builds the lines that Describe should give, without the seconds of waves: 25 single entries and
// 105 from the numbered families, 130 in all. Some families count from 0 and others from 1, so
// MISSILE ends at 35 but EXPLOSION at 30. The result is sorted as text, which puts MISSILE10
// before MISSILE2.
std::vector<std::string> ExpectedList() {
    std::vector<std::string> lines = {
        "TITLE bitmap 640x480x24",     "QORCOPYRIGHT bitmap 96x28x8",     "MOUSE bitmap 32x32x8",
        "GROUND bitmap 640x120x8",     "SCOREBACKGROUND bitmap 640x64x8", "SCORETITLES bitmap 640x16x8",
        "GAMEOVER bitmap 400x200x8",   "BONUSCITY bitmap 200x50x8",       "FONT bitmap 1536x16x24",
        "RIGHTGUNBASE bitmap 48x65x8", "LEFTGUNBASE bitmap 48x65x8",      "SMASHEDGUN bitmap 48x64x8",
        "CITY bitmap 48x31x8",         "SMASHEDCITY bitmap 47x30x8",      "EXPLOSION bitmap 64x64x8",
        "CHECKER bitmap 256x256x8",    "MISSILELOGO bitmap 400x200x8",    "GREATSCORE bitmap 350x130x8",
        "WIND wave 11025 8 1",         "LAUNCH wave 11025 16 1",          "EXPLOSION wave 22050 8 1",
        "BEEP wave 22050 8 1",         "BONUS wave 22050 16 1",           "BONUSCITYSOUND wave 22050 8 1",
        "GAMEOVER wave 22050 8 1",
    };
    for (int k = 0; k < 36; ++k) lines.push_back("MISSILE" + std::to_string(k) + " bitmap 32x32x8");
    for (int k = 1; k <= 30; ++k) lines.push_back("EXPLOSION" + std::to_string(k) + " bitmap 128x128x8");
    for (int k = 0; k <= 8; ++k) lines.push_back("PLANE" + std::to_string(k) + " bitmap 64x64x8");
    for (int k = 1; k <= 12; ++k) lines.push_back("SMALLEXPLOSION" + std::to_string(k) + " bitmap 64x64x8");
    for (int k = 1; k <= 9; ++k) lines.push_back("SMOKE" + std::to_string(k) + " bitmap 32x32x8");
    for (int k = 0; k <= 8; ++k) lines.push_back("STAR" + std::to_string(k) + " bitmap 16x16x8");
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A description without the seconds of a wave.
std::string WithoutSeconds(const std::string& line) {
    // The spaces around the word make it match the kind and not part of a name. A wave line such
    // as "BEEP wave 22050 8 1 0.3" is cut at its last space and ends in the channel count.
    if (line.find(" wave ") == std::string::npos) return line;
    return line.substr(0, line.find_last_of(' '));
}

TEST(Resources, ListHoldsEveryPictureAndSoundWithItsFormat) {
    std::vector<std::string> listed;
    for (const res::Resource& r : res::All()) {
        if (std::strncmp(r.name, "TEST_", 5) == 0) continue;  // added by other tests
        listed.push_back(WithoutSeconds(res::Describe(r)));
    }
    // Both sides are sorted, so this test compares contents only; the order of All is checked by
    // the next test.
    std::vector<std::string> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, ExpectedList());
}

// Comparing neighbours is enough to prove the whole order. The comparison is strict, so two
// entries with the same name and kind would fail too.
TEST(Resources, AllIsSortedByNameThenKind) {
    const auto all = res::All();
    for (size_t i = 1; i < all.size(); ++i) {
        const int order = std::strcmp(all[i - 1].name, all[i].name);
        EXPECT_TRUE(order < 0 || (order == 0 && all[i - 1].kind < all[i].kind))
            << all[i - 1].name << " before " << all[i].name;
    }
}

// The seconds are the last word of the line. A point in the last place but one means exactly one
// decimal, and the range leaves room for small changes of the sound.
TEST(Resources, WaveLengthsAreGivenInTenthsOfSeconds) {
    const res::Resource* boom = res::Find(res::Kind::Wave, "Explosion");
    ASSERT_NE(boom, nullptr);
    const std::string line = res::Describe(*boom);
    const double seconds = std::stod(line.substr(line.find_last_of(' ') + 1));
    EXPECT_GE(seconds, 6.0) << line;
    EXPECT_LE(seconds, 8.0) << line;
    EXPECT_EQ(line[line.size() - 2], '.') << line;
}

// One lookup: the name as a caller might write it and the upper-case name expected in the resource
// found.
struct FindCase {
    res::Kind kind;
    const char* name;
    const char* stored;  // nullptr when nothing is found
};

class FindTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindTest, FindsByKindAndNameInAnyCase) {
    const FindCase& c = GetParam();
    const res::Resource* r = res::Find(c.kind, c.name);
    if (!c.stored) {
        EXPECT_EQ(r, nullptr);
        return;
    }
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, c.stored);
    EXPECT_EQ(r->kind, c.kind);
    // 54 bytes are the two headers of a bitmap, so a resource must hold something beyond them.
    EXPECT_GT(r->size, 54u);
}

// GAMEOVER and EXPLOSION exist in both kinds, so the kind has to decide between them. Title and
// wind exist only in the other kind, Missile36 is one past the last of its family, and an empty or
// null name must give nullptr.
INSTANTIATE_TEST_SUITE_P(
    Names, FindTest,
    testing::Values(FindCase{res::Kind::Bitmap, "GameOver", "GAMEOVER"},
                    FindCase{res::Kind::Wave, "GameOver", "GAMEOVER"},
                    FindCase{res::Kind::Bitmap, "gameover", "GAMEOVER"}, FindCase{res::Kind::Bitmap, "star0", "STAR0"},
                    FindCase{res::Kind::Bitmap, "SmallExplosion12", "SMALLEXPLOSION12"},
                    FindCase{res::Kind::Bitmap, "EXPLOSION", "EXPLOSION"},
                    FindCase{res::Kind::Wave, "explosion", "EXPLOSION"}, FindCase{res::Kind::Wave, "Title", nullptr},
                    FindCase{res::Kind::Bitmap, "wind", nullptr}, FindCase{res::Kind::Bitmap, "Missile36", nullptr},
                    FindCase{res::Kind::Bitmap, "", nullptr}, FindCase{res::Kind::Bitmap, nullptr, nullptr}));

// The signature at the start of the data shows that each kind leads to its own bytes even though
// the name is shared.
TEST(Resources, FindAndAllSeeTheSameBytesForBothKindsOfOneName) {
    const res::Resource* picture = res::Find(res::Kind::Bitmap, "GameOver");
    const res::Resource* sound = res::Find(res::Kind::Wave, "GameOver");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(std::memcmp(picture->data, "BM", 2), 0);
    EXPECT_EQ(std::memcmp(sound->data, "RIFF", 4), 0);
}

TEST(Resources, OmittedResourcesAreNotFoundButStillListed) {
    // Omission goes by name alone, in any case, so one entry hides both the picture and the sound
    // called GAMEOVER.
    res::SetOmitted({"title", "GAMEOVER"});
    EXPECT_EQ(res::Find(res::Kind::Bitmap, "Title"), nullptr);
    EXPECT_EQ(res::Find(res::Kind::Bitmap, "GameOver"), nullptr);
    EXPECT_EQ(res::Find(res::Kind::Wave, "GameOver"), nullptr);
    EXPECT_NE(res::Find(res::Kind::Bitmap, "Ground"), nullptr);
    EXPECT_TRUE(std::any_of(res::All().begin(), res::All().end(),
                            [](const res::Resource& r) { return std::strcmp(r.name, "TITLE") == 0; }));
    // The omitted names outlive the test, so they must be cleared here or later lookups of these
    // resources in the same process would fail. The checks above are EXPECTs, which let the test
    // run on to this line.
    res::SetOmitted({});
    EXPECT_NE(res::Find(res::Kind::Bitmap, "Title"), nullptr);
}

TEST(Resources, AddForTestAddsAndReplaces) {
    // The last argument is the number of data bytes: 8000 bytes at 8000 one-byte samples a second
    // last 1.0 seconds.
    res::AddForTest(res::Kind::Wave, "Test_Tone", SilentWave(8000, 8, 1, 8000));
    const res::Resource* added = res::Find(res::Kind::Wave, "TEST_TONE");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(res::Describe(*added), "TEST_TONE wave 8000 8 1 1.0");
    EXPECT_EQ(res::Find(res::Kind::Bitmap, "test_tone"), nullptr);

    // The same name in another case must replace the first wave. At 44100 * 4 = 176400 bytes a
    // second, the 441000 bytes last 2.5 seconds.
    res::AddForTest(res::Kind::Wave, "test_tone", SilentWave(44100, 16, 2, 44100 * 4 * 5 / 2));
    const res::Resource* replaced = res::Find(res::Kind::Wave, "Test_Tone");
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(res::Describe(*replaced), "TEST_TONE wave 44100 16 2 2.5");
    EXPECT_EQ(std::count_if(res::All().begin(), res::All().end(),
                            [](const res::Resource& r) { return std::strcmp(r.name, "TEST_TONE") == 0; }),
              1);
}

struct DamagedCase {
    const char* name;
    res::Kind kind;
    std::vector<uint8_t> data;
    const char* description;
};

class DamagedTest : public testing::TestWithParam<DamagedCase> {};

// Each case is added under its own name and stays registered afterwards. The names must begin with
// TEST_, since the test of the full list skips just that prefix and would otherwise report them as
// unexpected.
TEST_P(DamagedTest, DescribesDamagedFilesWithoutReadingPastThem) {
    const DamagedCase& c = GetParam();
    res::AddForTest(c.kind, c.name, c.data);
    const res::Resource* r = res::Find(c.kind, c.name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(res::Describe(*r), c.description);
}

// Keeps the first bytes only; keep must not exceed the size, or resize would append zeros instead
// of cutting.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

std::vector<uint8_t> HugeChunk() {
    std::vector<uint8_t> w = SilentWave(22050, 8, 1, 100);
    // Bytes 16 to 19 are the length field of the first chunk, after the 12-byte RIFF header and
    // the chunk's name.
    w[16] = w[17] = w[18] = w[19] = 0xFF;  // fmt chunk claims 4 GB
    return w;
}

// Each case stops the description at a different point. The 60 letters are long enough for bitmap
// headers but lack the signature. Keeping 20 bytes leaves a fmt chunk header without its body, and
// keeping 36 leaves the whole format but no data chunk. The last case isn't damaged: its length
// comes from the 5512 bytes present, about 0.5 seconds, not from the 11025 its header claims.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedTest,
    testing::Values(
        DamagedCase{"TEST_EMPTY", res::Kind::Bitmap, {}, "TEST_EMPTY bitmap damaged"},
        DamagedCase{"TEST_NOTBMP", res::Kind::Bitmap, std::vector<uint8_t>(60, 'x'), "TEST_NOTBMP bitmap damaged"},
        DamagedCase{"TEST_NOFORMAT", res::Kind::Wave, Truncated(SilentWave(22050, 8, 1, 10), 20),
                    "TEST_NOFORMAT wave damaged"},
        DamagedCase{"TEST_NODATA", res::Kind::Wave, Truncated(SilentWave(22050, 8, 1, 0), 36),
                    "TEST_NODATA wave damaged"},
        DamagedCase{"TEST_HUGE", res::Kind::Wave, HugeChunk(), "TEST_HUGE wave damaged"},
        DamagedCase{"TEST_NOCHANNELS", res::Kind::Wave, SilentWave(22050, 8, 0, 10), "TEST_NOCHANNELS wave damaged"},
        DamagedCase{"TEST_SHORTDATA", res::Kind::Wave, Truncated(SilentWave(11025, 8, 1, 11025), 44 + 5512),
                    "TEST_SHORTDATA wave 11025 8 1 0.5"}));

}  // namespace
