/*
 * Feeds keys, mouse events and controller input to a CInputMapper and checks the moves, buttons
 * and keys it sends to its target. The target is a log that turns the calls into text lines and
 * adds up the movement, so a test can compare either the exact order of events or the distance
 * covered. Presses and releases are answered at once, while sticks and held directions move as
 * Tick passes time. The mode goes in with the input, and one mapper keeps what is held between
 * calls, so the order of calls within a test matters.
 */
#include "platform/input_mapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::CInputMapper;
using platform::InputMode;
using platform::PadAxis;
using platform::PadButton;

// Writes down what comes out of the mapper: "move DX DY", "button B down", "key NAME up", ...
class CLog : public CInputMapper::CTarget {
public:
    // The line records that a separate event came, the sums record the distance; tests of speed
    // use the sums because they don't depend on how the movement was split up.
    void Move(int32_t dx, int32_t dy) override {
        lines.push_back("move " + std::to_string(dx) + " " + std::to_string(dy));
        x += dx;
        y += dy;
    }
    void Button(int32_t button, bool pressed) override {
        lines.push_back("button " + std::to_string(button) + (pressed ? " down" : " up"));
    }
    void Key(const platform::KeyInfo& key, bool down) override {
        lines.push_back(std::string("key ") + key.name + (down ? " down" : " up"));
    }
    // Empties the lines, so the next check sees just what came after this one. The sums x and y
    // are not reset and run on through the test.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }

    std::vector<std::string> lines;
    int64_t x = 0, y = 0;  // the movement added up
};

// Dereferences the result without a check, so the name must be one that FindKeyByName knows.
const platform::KeyInfo& K(const char* name) { return *platform::FindKeyByName(name); }

class InputMapperTest : public testing::Test {
protected:
    // "pad NAME" (a button, or a trigger pulled fully) or "key NAME" down or up.
    void Control(const std::string& control, bool down, InputMode mode) {
        // What follows the first space is the name: "pad leftshoulder" gives "leftshoulder".
        const std::string name = control.substr(control.find(' ') + 1);
        if (control.rfind("key ", 0) == 0) {
            m_mapper.OnKey(K(name.c_str()), down, false, mode);
            return;
        }
        PadAxis axis{};
        PadButton button{};
        // Axis names are tried first because the triggers are axes, not buttons; what is not an
        // axis must then be a button. Both go in as controller 0.
        if (platform::FindPadAxis(name, axis)) {
            m_mapper.OnPadAxis(0, axis, down ? 32767 : 0, mode);
        } else {
            // A failed ASSERT leaves just this helper; the calling test carries on with its next
            // line.
            ASSERT_TRUE(platform::FindPadButton(name, button)) << name;
            m_mapper.OnPadButton(0, button, down, mode);
        }
    }
    // Ticks of 10 ms.
    void Ticks(int n, InputMode mode = InputMode::Aim) {
        // 10 ms is a hundredth of a second, so full speed, 800 pixels a second, is 8 pixels a
        // tick.
        for (int i = 0; i < n; ++i) m_mapper.Tick(10.0, mode);
    }

    // The log must stay declared before the mapper, which is given it on construction: members are
    // built in the order of declaration and destroyed in reverse.
    CLog m_log;
    CInputMapper m_mapper{m_log};
};

// Past the dead zone of 8000 the speed is 800 ((d - 8000) / 22000)^2, reaching its limit at 30000.
// For 13500 that is 5500 / 22000 = 0.25, squared 0.0625, times 800 = 50. The last deflection is
// more than one axis can give: it is the length of the vector with both axes at their ends, and it
// must not go beyond 800.
TEST(StickSpeed, DeadZoneThenTheSquareOfTheDeflectionUpToFullSpeed) {
    const struct {
        double deflection;
        double pixelsPerSecond;
    } cases[] = {
        {0, 0},       {7999, 0},    {8000, 0},              // the dead zone
        {8220, 0.08}, {10200, 8},   {10750, 12.5},          // small pushes: a pixel at a time
        {13500, 50},  {19000, 200}, {24500, 450},           // a quarter, half, three quarters of the way
        {30000, 800}, {32767, 800}, {32768 * 1.4143, 800},  // full, and a stick's corner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deflection);
        EXPECT_NEAR(CInputMapper::StickSpeed(c.deflection), c.pixelsPerSecond, 1e-9);
    }
    // A full push crosses the 640-pixel screen in 0.8 s.
    EXPECT_DOUBLE_EQ(640.0 / CInputMapper::StickSpeed(32767), 0.8);
}

// Presses and releases a control in the same mode and compares both results exactly; an empty list
// means that nothing may be sent. No tick runs, so a direction shows just the one pixel it moves
// at the press. The rows share one mapper, so a row must end with its control released or it would
// disturb the next.
TEST_F(InputMapperTest, EachControlDoesWhatItsModeSays) {
    const struct {
        InputMode mode;
        const char* control;
        std::vector<std::string> pressed;
        std::vector<std::string> released;
    } cases[] = {
        {InputMode::Aim, "pad a", {"button 0 down"}, {"button 0 up"}},
        {InputMode::Aim, "pad b", {"button 1 down"}, {"button 1 up"}},
        {InputMode::Aim, "pad leftshoulder", {"button 0 down"}, {"button 0 up"}},
        {InputMode::Aim, "pad rightshoulder", {"button 1 down"}, {"button 1 up"}},
        {InputMode::Aim, "pad lefttrigger", {"button 0 down"}, {"button 0 up"}},
        {InputMode::Aim, "pad righttrigger", {"button 1 down"}, {"button 1 up"}},
        {InputMode::Aim, "pad start", {"key PAUSE down"}, {"key PAUSE up"}},
        {InputMode::Aim, "pad back", {"key ESCAPE down"}, {"key ESCAPE up"}},
        {InputMode::Aim, "pad dpup", {"move 0 -1"}, {}},
        {InputMode::Aim, "pad dpleft", {"move -1 0"}, {}},
        {InputMode::Aim, "pad x", {}, {}},
        {InputMode::Aim, "key UP", {"move 0 -1"}, {}},
        {InputMode::Aim, "key RIGHT", {"move 1 0"}, {}},
        {InputMode::Aim, "key W", {"move 0 -1"}, {}},
        {InputMode::Aim, "key A", {"move -1 0"}, {}},
        {InputMode::Aim, "key S", {"move 0 1"}, {}},
        {InputMode::Aim, "key D", {"move 1 0"}, {}},
        {InputMode::Aim, "key Z", {"button 0 down"}, {"button 0 up"}},
        {InputMode::Aim, "key X", {"button 1 down"}, {"button 1 up"}},
        {InputMode::Aim, "key Q", {}, {}},
        {InputMode::Aim, "key RETURN", {}, {}},
        {InputMode::Aim, "key SPACE", {}, {}},
        // "Hit Fire!" and the attract screens: as in play, and Return and Space fire too.
        {InputMode::Prompt, "key RETURN", {"button 0 down"}, {"button 0 up"}},
        {InputMode::Prompt, "key SPACE", {"button 0 down"}, {"button 0 up"}},
        {InputMode::Prompt, "key Z", {"button 0 down"}, {"button 0 up"}},
        {InputMode::Prompt, "key X", {"button 1 down"}, {"button 1 up"}},
        {InputMode::Prompt, "pad a", {"button 0 down"}, {"button 0 up"}},
        {InputMode::Prompt, "key RIGHT", {"move 1 0"}, {}},
        {InputMode::Prompt, "key Q", {}, {}},
        // The menu: A is Return alone, the d-pad's up and down are the menu's keys.
        {InputMode::Menu, "pad a", {"key RETURN down"}, {"key RETURN up"}},
        {InputMode::Menu, "pad b", {}, {}},
        {InputMode::Menu, "pad dpup", {"key UP down"}, {"key UP up"}},
        {InputMode::Menu, "pad dpdown", {"key DOWN down"}, {"key DOWN up"}},
        {InputMode::Menu, "pad dpright", {}, {}},
        {InputMode::Menu, "pad leftshoulder", {"button 0 down"}, {"button 0 up"}},
        {InputMode::Menu, "pad righttrigger", {"button 1 down"}, {"button 1 up"}},
        {InputMode::Menu, "pad start", {"key PAUSE down"}, {"key PAUSE up"}},
        {InputMode::Menu, "pad back", {"key ESCAPE down"}, {"key ESCAPE up"}},
        {InputMode::Menu, "key UP", {}, {}},
        {InputMode::Menu, "key D", {}, {}},
        {InputMode::Menu, "key Z", {}, {}},
        // A name: letters are typed, Left and Right step the strip (the d-pad's are those keys), the
        // stick and the other arrows still move, the buttons choose.
        {InputMode::Text, "pad a", {"button 0 down"}, {"button 0 up"}},
        {InputMode::Text, "pad b", {"button 1 down"}, {"button 1 up"}},
        {InputMode::Text, "pad dpright", {"key RIGHT down"}, {"key RIGHT up"}},
        {InputMode::Text, "pad dpleft", {"key LEFT down"}, {"key LEFT up"}},
        {InputMode::Text, "pad dpup", {"move 0 -1"}, {}},
        {InputMode::Text, "key LEFT", {}, {}},
        {InputMode::Text, "key UP", {"move 0 -1"}, {}},
        {InputMode::Text, "key RETURN", {}, {}},
        {InputMode::Text, "key SPACE", {}, {}},
        {InputMode::Text, "key A", {}, {}},
        {InputMode::Text, "key Z", {}, {}},
        {InputMode::Text, "key X", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " in mode " + std::to_string(static_cast<int>(c.mode)));
        Control(c.control, true, c.mode);
        EXPECT_EQ(m_log.Take(), c.pressed);
        Control(c.control, false, c.mode);
        EXPECT_EQ(m_log.Take(), c.released);
    }
}

// Several holders share mouse button 0. A press is sent on even if the button is already down, but
// a release is held back while another control, controller or the mouse still holds it. That gives
// four downs here and no up until the mouse, the last holder, lets go.
TEST_F(InputMapperTest, AButtonIsReleasedWhenItsLastHolderLetsGo) {
    Control("pad leftshoulder", true, InputMode::Aim);
    Control("pad a", true, InputMode::Aim);  // every press counts: fires again
    Control("pad a", false, InputMode::Aim);
    // The same button on another controller is a holder of its own; releasing A on controller 0
    // has not released this one.
    m_mapper.OnPadButton(1, PadButton::A, true, InputMode::Aim);  // a second controller
    Control("pad leftshoulder", false, InputMode::Aim);
    m_mapper.OnMouseButton(0, true);
    m_mapper.OnPadButton(1, PadButton::A, false, InputMode::Aim);
    EXPECT_EQ(m_log.Take(),
              (std::vector<std::string>{"button 0 down", "button 0 down", "button 0 down", "button 0 down"}));
    m_mapper.OnMouseButton(0, false);
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"button 0 up"}));

    // The mouse alone is passed on as it comes, a release with nothing held included.
    m_mapper.OnMouseButton(1, false);
    m_mapper.OnMouseButton(1, true);
    m_mapper.OnMouseButton(1, true);
    m_mapper.OnMouseButton(1, false);
    // Button 2 leaves no line in the log: the expected list ends with the release of button 1.
    m_mapper.OnMouseButton(2, true);
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"button 1 up", "button 1 down", "button 1 down", "button 1 up"}));
}

// The release must follow what the press sent, not the mode at the time of the release. A pressed
// in the menu sends RETURN down; let go in play it must send RETURN up, since a "button 0 up"
// would leave RETURN stuck down.
TEST_F(InputMapperTest, AReleaseUndoesItsPressWhateverTheModeIsByThen) {
    Control("pad a", true, InputMode::Menu);
    Control("pad dpdown", true, InputMode::Menu);
    Control("key Z", true, InputMode::Aim);
    Control("pad a", false, InputMode::Aim);
    Control("pad dpdown", false, InputMode::Text);
    Control("key Z", false, InputMode::Menu);
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"key RETURN down", "key DOWN down", "button 0 down",
                                                      "key RETURN up", "key DOWN up", "button 0 up"}));
    // A key's repeat presses nothing again.
    m_mapper.OnKey(K("X"), true, false, InputMode::Aim);
    // The third argument marks a repeat from holding the key. It adds no second "button 1 down",
    // and the one real release still ends the press.
    m_mapper.OnKey(K("X"), true, true, InputMode::Aim);
    m_mapper.OnKey(K("X"), false, false, InputMode::Aim);
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"button 1 down", "button 1 up"}));
}

// Controller 3 holds a button, a key and a stick, controller 4 a trigger. Removing 3 must release
// its own things and leave button 0, held by controller 4's trigger, alone.
TEST_F(InputMapperTest, RemovalAndFocusLossLetGoOfEverythingHeld) {
    m_mapper.OnPadButton(3, PadButton::RightShoulder, true, InputMode::Aim);
    m_mapper.OnPadButton(3, PadButton::Start, true, InputMode::Aim);
    m_mapper.OnPadAxis(3, PadAxis::LeftX, 32767, InputMode::Aim);
    m_mapper.OnPadAxis(4, PadAxis::LeftTrigger, 32767, InputMode::Aim);
    // Throws away the lines of the presses, so the next check sees the releases alone.
    m_log.Take();
    m_mapper.OnPadRemoved(3);
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"key PAUSE up", "button 1 up"}));
    Ticks(5);
    EXPECT_TRUE(m_log.Take().empty()) << "the removed controller's stick still moves";
    m_mapper.OnPadButton(3, PadButton::RightShoulder, false, InputMode::Aim);  // late release: nothing

    m_mapper.OnPadAxis(4, PadAxis::LeftY, -32768, InputMode::Aim);
    // Z joins the trigger as a second holder of button 0, yet ReleaseAll must send one "button 0
    // up" for both.
    m_mapper.OnKey(K("Z"), true, false, InputMode::Aim);
    m_mapper.OnKey(K("RIGHT"), true, false, InputMode::Aim);
    m_log.Take();
    m_mapper.ReleaseAll();
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"button 0 up"}));
    // Neither the stick still pushed on controller 4 nor the held RIGHT may move anything now, and
    // the real releases that arrive later must not send a second up.
    Ticks(5);
    m_mapper.OnKey(K("Z"), false, false, InputMode::Aim);
    m_mapper.OnPadAxis(4, PadAxis::LeftTrigger, 0, InputMode::Aim);
    EXPECT_TRUE(m_log.Take().empty());
}

// The distances follow from 800 pixels a second: 10 ticks are 0.1 s, so 80 pixels. In the corner
// the limit holds for the length of the movement, so an axis gets 800 x 0.7071 = 565.7 in a
// second, of which the whole 565 are sent. The sticks of several controllers are added before that
// limit applies, which is why two make no more than 80 and opposite ones make 0.
TEST_F(InputMapperTest, SticksMoveByTheirSpeedAndKeepTheFractions) {
    const struct {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> sticks;  // left stick x, y of controllers 0, 1, ...
        int ticks;                                        // of 10 ms
        int64_t x, y;
    } cases[] = {
        {"full right, 10 frames", {{32767, 0}}, 10, 80, 0},
        {"full up", {{0, -32768}}, 25, 0, -200},
        {"full into the corner: full speed along the diagonal", {{-32768, 32767}}, 100, -565, 565},
        {"a small push: 12.5 pixels a second, one by one", {{10750, 0}}, 80, 10, 0},
        {"within the dead zone", {{7999, 0}}, 100, 0, 0},
        {"two controllers together: no faster than one", {{32767, 0}, {32767, 0}}, 10, 80, 0},
        {"two controllers against each other", {{32767, 0}, {-32768, 0}}, 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log and mapper for each row, since a pushed stick and a leftover fraction would
        // carry over into the next.
        CLog log;
        CInputMapper mapper(log);
        for (size_t pad = 0; pad < c.sticks.size(); ++pad) {
            mapper.OnPadAxis(static_cast<int32_t>(pad), PadAxis::LeftX, c.sticks[pad].first, InputMode::Aim);
            mapper.OnPadAxis(static_cast<int32_t>(pad), PadAxis::LeftY, c.sticks[pad].second, InputMode::Aim);
        }
        for (int i = 0; i < c.ticks; ++i) mapper.Tick(10.0, InputMode::Aim);
        EXPECT_EQ(log.x, c.x);
        EXPECT_EQ(log.y, c.y);
        // 12.5 pixels a second make one pixel every 8 ticks. Ten lines for 80 ticks show that a
        // tick without a whole pixel sends nothing, not a "move 0 0". The row is picked by its
        // name, so the words must stay in it.
        if (std::string(c.name).find("one by one") != std::string::npos) {
            EXPECT_EQ(log.lines.size(), 10u);
        }
    }
    // A long gap between frames counts as 100 ms.
    m_mapper.OnPadAxis(0, PadAxis::LeftX, 32767, InputMode::Aim);
    // Without the limit, 5 seconds at full speed would be 4000 pixels in one jump.
    m_mapper.Tick(5000.0, InputMode::Aim);
    EXPECT_EQ(m_log.x, 80);
}

// The press itself moves one pixel, so a tap is an exact step; the ramp comes on top with the
// ticks. The squares of 1 to 50 add up to 42925, times 8 / 2500 gives 137.36, and the fraction
// waits in the mapper.
TEST_F(InputMapperTest, AHeldDirectionStepsAPixelThenSpeedsUpToFull) {
    m_mapper.OnKey(K("RIGHT"), true, false, InputMode::Aim);
    EXPECT_EQ(m_log.x, 1);
    // Over the 500 ms ramp the k-th tick moves 8 (k / 50)^2 pixels: 137.36 in all.
    Ticks(50);
    EXPECT_EQ(m_log.x, 1 + 137);
    Ticks(10);
    EXPECT_EQ(m_log.x, 1 + 137 + 80) << "full speed after the ramp";
    // The d-pad and W A S D add no speed; opposite directions cancel.
    const int64_t before = m_log.x;
    m_mapper.OnPadButton(0, PadButton::DpadRight, true, InputMode::Aim);
    m_mapper.OnKey(K("D"), true, false, InputMode::Aim);
    Ticks(10);
    // The 2 are the single pixels of the two new presses; the 80 are 10 ticks at the same full
    // speed as before.
    EXPECT_EQ(m_log.x - before, 2 + 80);
    // The press still steps one pixel left although RIGHT is held; after that the two directions
    // cancel and the ticks add nothing.
    m_mapper.OnKey(K("LEFT"), true, false, InputMode::Aim);
    Ticks(10);
    EXPECT_EQ(m_log.x - before, 2 + 80 - 1);
    // Released, the ramp starts again; in the menu nothing held moves, in a name W A S D do not.
    for (const char* key : {"RIGHT", "D", "LEFT"}) m_mapper.OnKey(K(key), false, false, InputMode::Aim);
    m_mapper.OnPadButton(0, PadButton::DpadRight, false, InputMode::Aim);
    m_mapper.OnKey(K("W"), true, false, InputMode::Aim);
    Ticks(5);
    // The sum is 8 x 55 / 2500 = 0.176, less than a pixel, so just the step of the press shows.
    // Had the ramp not started again, 5 ticks would have moved 40 pixels.
    EXPECT_EQ(m_log.y, -1) << "5 ticks into the ramp: 8 (1 + 4 + 9 + 16 + 25) / 2500 pixels";
    Ticks(100, InputMode::Text);
    Ticks(100, InputMode::Menu);
    EXPECT_EQ(m_log.y, -1);
}

TEST_F(InputMapperTest, MouseSpeedScalesAndKeepsTheFractions) {
    m_mapper.OnMouseMove(0, 0);
    // The smallest 32-bit value is written as a subtraction because 2147483648 alone does not fit
    // an int.
    m_mapper.OnMouseMove(-2147483647 - 1, 2147483647);
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"move 0 0", "move -2147483648 2147483647"}))
        << "at speed 1 every movement is passed on as it came";

    m_mapper.SetMouseSpeed(0.5);
    // The halves are kept per axis and towards zero: x gives 0.5, sent as 0, then 1.0, sent as 1;
    // y gives -1.5, sent as -1, then -0.5 - 1.5 = -2. After five moves 2 of 2.5 and -7 of -7.5
    // pixels have gone out.
    for (int i = 0; i < 5; ++i) m_mapper.OnMouseMove(1, -3);
    EXPECT_EQ(m_log.Take(),
              (std::vector<std::string>{"move 0 -1", "move 1 -2", "move 0 -1", "move 1 -2", "move 0 -1"}));
    m_mapper.SetMouseSpeed(100);
    // Scaled by 100 both values are far out of range and stop at the 32-bit limits. The next move
    // must give a plain 100, or the pointer would run on long after the hand had stopped.
    m_mapper.OnMouseMove(2147483647, -2147483647 - 1);
    m_mapper.OnMouseMove(1, 0);
    EXPECT_EQ(m_log.Take(), (std::vector<std::string>{"move 2147483647 -2147483648", "move 100 0"}))
        << "what does not fit in 32 bits is dropped, not carried";
}

}  // namespace
