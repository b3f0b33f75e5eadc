// Turns the player's devices into the game's input as the mouse and keyboard give it: pointer
// movement, buttons 0 (left) and 1 (right), and keys. Any number of game controllers at once, the
// keys that aim and fire, and the mouse (its movement scaled by the mouse speed) all end in the one
// pointer and the two buttons. What a control does depends on the input mode (input_mode.h):
//
//   control                  Aim, Prompt       Menu               Text
//   left stick               pointer           pointer            pointer
//   d-pad up / down          pointer           Up / Down keys     pointer
//   d-pad left / right       pointer           -                  Left / Right keys
//   A / B                    button 0 / 1      Return / -         button 0 / 1
//   shoulders, triggers      button 0 (left) / 1 (right), in every mode
//   Start / Back             the Pause / Escape keys, in every mode
//   arrow keys up / down     pointer           (the menu's keys)  pointer
//   arrow keys left / right  pointer           (the menu's keys)  (the game's keys)
//   W A S D                  pointer           -                  (letters)
//   Z / X                    button 0 / 1      -                  (letters)
//   Return, Space            Prompt: button 0  (the menu's keys)  (the game's keys)
//
// The pointer moves at StickSpeed of the stick's deflection (radial dead zone). A held direction
// (d-pad, arrow or W A S D key) moves one pixel when pressed, then at StickSpeed of a deflection
// that grows from the dead zone's edge to full in kRampMs. Fractions of pixels are kept for the next
// movement, so nothing is lost. What a control does is decided when it is pressed; its release
// undoes that, whatever the mode is by then. A button is held while any of its controls holds it:
// every press is passed on, its release only once the last holder lets go.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/input_mode.h"
#include "platform/keys.h"
#include "platform/pad.h"

namespace platform {

class CInputMapper {
public:
    // Where the mapped input goes.
    class CTarget {
    public:
        virtual ~CTarget() = default;
        virtual void Move(int32_t dx, int32_t dy) = 0;
        virtual void Button(int32_t button, bool pressed) = 0;
        virtual void Key(const KeyInfo& key, bool down) = 0;
    };

    static constexpr double kDeadZone = 8000.0;         // stick deflection that does nothing
    static constexpr double kFullDeflection = 30000.0;  // and from which on the speed is full
    static constexpr double kFullSpeed = 800.0;         // pixels a second: 640 pixels in 0.8 s
    static constexpr double kRampMs = 500.0;            // a held direction reaches full speed in this
    static constexpr double kMaxTickMs = 100.0;         // a longer gap between ticks counts as this
    static constexpr int32_t kTriggerPress = 16384;     // a trigger presses its button from here up
    static constexpr int32_t kTriggerRelease = 8192;    // and releases it below this

    // Pixels a second for a stick deflection (its distance from the centre, 0 to 32768): 0 up to
    // the dead zone, then growing with the square of the deflection beyond it to kFullSpeed at
    // kFullDeflection and above.
    static double StickSpeed(double deflection);

    explicit CInputMapper(CTarget& target);

    // Scales mouse movement (1 by default: passed on exactly as it came).
    void SetMouseSpeed(double factor);
    double MouseSpeed() const { return m_mouseSpeed; }

    // The mouse: movement (scaled, fractions kept) and button 0 or 1 (others are ignored).
    void OnMouseMove(int32_t dx, int32_t dy);
    void OnMouseButton(int32_t button, bool pressed);
    // A keyboard key went down (repeat: it was down already) or up.
    void OnKey(const KeyInfo& key, bool down, bool repeat, InputMode mode);
    // Controller `pad` (any number naming one controller while it is plugged in): an axis moved to
    // `value` (clamped to the axis's range), a button went down or up, the controller went away
    // (whatever it held is released).
    void OnPadAxis(int32_t pad, PadAxis axis, int32_t value, InputMode mode);
    void OnPadButton(int32_t pad, PadButton button, bool down, InputMode mode);
    void OnPadRemoved(int32_t pad);
    // Lets go of everything held (the window lost the focus): buttons and keys released, sticks
    // centred, directions dropped.
    void ReleaseAll();
    // `ms` milliseconds passed (at most kMaxTickMs count): the pointer moves by the sticks and
    // held directions.
    void Tick(double ms, InputMode mode);

private:
    enum class Effect : uint8_t { None, Button0, Button1, Key, Up, Down, Left, Right };
    struct Held {
        Effect effect = Effect::None;
        const KeyInfo* key = nullptr;  // Effect::Key
    };
    struct Pad {
        int32_t axes[static_cast<size_t>(PadAxis::Count)] = {};
        Held buttons[static_cast<size_t>(PadButton::Count)] = {};
        bool triggers[2] = {};  // left, right: holding their button
    };
    struct HeldKey {
        const KeyInfo* key;
        Held held;
    };

    void Press(const Held& held, uint64_t source);
    void Release(const Held& held, uint64_t source);
    void PressButton(int32_t button, uint64_t source);
    void ReleaseButton(int32_t button, uint64_t source, bool always);
    void ReleasePad(int32_t pad, Pad& state);
    static Held PadEffect(PadButton button, InputMode mode);
    static Held KeyEffect(const KeyInfo& key, InputMode mode);
    void Emit(double dx, double dy);

    CTarget& m_target;
    double m_mouseSpeed = 1.0;
    double m_mouseCarry[2] = {0.0, 0.0};
    double m_carry[2] = {0.0, 0.0};  // pointer fractions of the sticks and directions
    double m_heldMs = 0.0;           // how long a direction has been held
    std::map<int32_t, Pad> m_pads;
    std::vector<HeldKey> m_keys;         // keyboard keys held that do something
    std::vector<uint64_t> m_holders[2];  // what holds button 0 and button 1
};

}  // namespace platform
