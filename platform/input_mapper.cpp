/*
 * Turns mouse, keyboard and controller events into the pointer moves, button changes and key
 * changes that a CTarget receives. Presses and releases act at once, while sticks and held
 * directions move the pointer only when Tick is called with the elapsed time. What a press meant
 * is stored with the key or button, so its release undoes the same thing even if the input mode
 * changed in between. Each button also keeps a list of its holders, which lets several devices
 * share it.
 */
#include "platform/input_mapper.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Who holds a button: the mouse, a keyboard key (by scan code) or a controller's control.
constexpr uint64_t kMouseSource = 1;
// The top byte tells the kinds of source apart, so the key with scan code 1 differs from the
// mouse, whose source is plain 1.
constexpr uint64_t KeySource(const KeyInfo& key) { return (uint64_t{2} << 56) | key.scanCode; }
// Pad 1 with control 64 gives 320 in the low bits, beneath the tag 3. The control must stay below
// 256 or it would run into the pad's bits; the cast to 32 bits keeps a negative pad number out of
// the tag.
constexpr uint64_t PadSource(int32_t pad, uint32_t control) {
    return (uint64_t{3} << 56) | (uint64_t{static_cast<uint32_t>(pad)} << 8) | control;
}
constexpr uint32_t kTriggerControl = 64;  // + 0 left, 1 right

// The result is dereferenced unchecked, so the name must be one the key table has.
const KeyInfo& NamedKey(const char* name) { return *FindKeyByName(name); }

bool IsLetter(const KeyInfo& key) { return key.vk >= 'A' && key.vk <= 'Z'; }

// Whole pixels of `total` (towards 0, within 32 bits); the rest stays in `total`.
int32_t TakeWhole(double& total) {
    // A total of 2.7 gives 2 and leaves 0.7; -2.7 gives -2 and leaves -0.7, so slow movement adds
    // up alike in both directions.
    double whole = std::trunc(total);
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    if (whole > kMax || whole < kMin) {
        // Far beyond any screen: what does not fit is dropped rather than kept for later.
        whole = std::clamp(whole, kMin, kMax);
        total = 0.0;
    } else {
        total -= whole;
    }
    return static_cast<int32_t>(whole);
}

}  // namespace

double CInputMapper::StickSpeed(double deflection) {
    // Written as a negated test so that a NaN gives no speed either. Past the dead zone the speed
    // grows with the square: halfway to full deflection gives a quarter of the full speed, which
    // leaves fine control near the centre.
    if (!(deflection > kDeadZone)) return 0.0;
    const double t = std::min(1.0, (deflection - kDeadZone) / (kFullDeflection - kDeadZone));
    return kFullSpeed * t * t;
}

CInputMapper::CInputMapper(CTarget& target) : m_target(target) {}

void CInputMapper::SetMouseSpeed(double factor) {
    m_mouseSpeed = factor;
    // Fractions gathered at the old speed are dropped rather than carried into the new one.
    m_mouseCarry[0] = m_mouseCarry[1] = 0.0;
}

void CInputMapper::OnMouseMove(int32_t dx, int32_t dy) {
    if (m_mouseSpeed == 1.0) {
        m_target.Move(dx, dy);
        return;
    }
    // At speed 0.5 a first dx of 1 only leaves 0.5 in the carry; a second makes it 1.0 and moves
    // one pixel.
    m_mouseCarry[0] += dx * m_mouseSpeed;
    m_mouseCarry[1] += dy * m_mouseSpeed;
    const int32_t x = TakeWhole(m_mouseCarry[0]);
    const int32_t y = TakeWhole(m_mouseCarry[1]);
    if (x != 0 || y != 0) m_target.Move(x, y);
}

void CInputMapper::OnMouseButton(int32_t button, bool pressed) {
    if (button != 0 && button != 1) return;
    if (pressed) {
        PressButton(button, kMouseSource);
    } else {
        ReleaseButton(button, kMouseSource, true);
    }
}

// A source is listed once however often it presses, but the press is passed on each time, even
// while another source already holds the button.
void CInputMapper::PressButton(int32_t button, uint64_t source) {
    std::vector<uint64_t>& holders = m_holders[button];
    if (std::find(holders.begin(), holders.end(), source) == holders.end()) holders.push_back(source);
    m_target.Button(button, true);
}

// The button goes up only when its last holder lets go: if the mouse and a trigger both hold
// button 0, releasing one leaves it down.
void CInputMapper::ReleaseButton(int32_t button, uint64_t source, bool always) {
    std::vector<uint64_t>& holders = m_holders[button];
    const auto it = std::find(holders.begin(), holders.end(), source);
    const bool held = it != holders.end();
    if (held) holders.erase(it);
    // The mouse's release always goes on when nothing else holds the button, as it always did.
    if ((held || always) && holders.empty()) m_target.Button(button, false);
}

void CInputMapper::Press(const Held& held, uint64_t source) {
    switch (held.effect) {
        case Effect::Button0: PressButton(0, source); break;
        case Effect::Button1: PressButton(1, source); break;
        case Effect::Key: m_target.Key(*held.key, true); break;
        // A direction moves one pixel at the press itself, so even a tap too short for Tick to see
        // has an effect; Tick carries the movement on while it is held.
        case Effect::Up: m_target.Move(0, -1); break;
        case Effect::Down: m_target.Move(0, 1); break;
        case Effect::Left: m_target.Move(-1, 0); break;
        case Effect::Right: m_target.Move(1, 0); break;
        case Effect::None: break;
    }
}

void CInputMapper::Release(const Held& held, uint64_t source) {
    switch (held.effect) {
        case Effect::Button0: ReleaseButton(0, source, false); break;
        case Effect::Button1: ReleaseButton(1, source, false); break;
        case Effect::Key: m_target.Key(*held.key, false); break;
        default: break;  // directions stop by no longer being held
    }
}

CInputMapper::Held CInputMapper::PadEffect(PadButton button, InputMode mode) {
    const bool menu = mode == InputMode::Menu;
    const bool text = mode == InputMode::Text;  // the d-pad's sideways steps are the name's keys
    switch (button) {
        case PadButton::Start: return {Effect::Key, &NamedKey("PAUSE")};
        case PadButton::Back: return {Effect::Key, &NamedKey("ESCAPE")};
        case PadButton::LeftShoulder: return {Effect::Button0};
        case PadButton::RightShoulder: return {Effect::Button1};
        // In the menu A is its Return alone: a key choice and a pending button choice would choose twice.
        case PadButton::A: return menu ? Held{Effect::Key, &NamedKey("RETURN")} : Held{Effect::Button0};
        case PadButton::B: return menu ? Held{} : Held{Effect::Button1};
        case PadButton::DpadUp: return menu ? Held{Effect::Key, &NamedKey("UP")} : Held{Effect::Up};
        case PadButton::DpadDown: return menu ? Held{Effect::Key, &NamedKey("DOWN")} : Held{Effect::Down};
        case PadButton::DpadLeft:
            return menu ? Held{} : text ? Held{Effect::Key, &NamedKey("LEFT")} : Held{Effect::Left};
        case PadButton::DpadRight:
            return menu ? Held{} : text ? Held{Effect::Key, &NamedKey("RIGHT")} : Held{Effect::Right};
        default: return {};
    }
}

CInputMapper::Held CInputMapper::KeyEffect(const KeyInfo& key, InputMode mode) {
    // The menu reads the keys itself; in a name every letter is typed and Left and Right step.
    if (mode == InputMode::Menu) return {};
    const bool text = mode == InputMode::Text;
    switch (key.vk) {
        case VK_UP: return {Effect::Up};
        case VK_DOWN: return {Effect::Down};
        case VK_LEFT: return text ? Held{} : Held{Effect::Left};
        case VK_RIGHT: return text ? Held{} : Held{Effect::Right};
        default: break;
    }
    // While a name is typed only Up and Down get this far with an effect, so letters, Return and
    // Space press no button here.
    if (text) return {};
    if (mode == InputMode::Prompt && (key.vk == VK_RETURN || key.vk == VK_SPACE)) return {Effect::Button0};
    switch (key.vk) {
        case 'W': return {Effect::Up};
        case 'S': return {Effect::Down};
        case 'A': return {Effect::Left};
        case 'D': return {Effect::Right};
        case 'Z': return {Effect::Button0};
        case 'X': return {Effect::Button1};
        default: return {};
    }
}

void CInputMapper::OnKey(const KeyInfo& key, bool down, bool repeat, InputMode mode) {
    // Keys are matched by address, so a press and its release must pass the same KeyInfo object.
    auto it = std::find_if(m_keys.begin(), m_keys.end(), [&](const HeldKey& k) { return k.key == &key; });
    if (down) {
        // A repeat never starts an effect: a key pressed in the menu and still held when play
        // begins does nothing here until it is pressed anew.
        if (repeat || it != m_keys.end()) return;
        const Held held = KeyEffect(key, mode);
        if (held.effect == Effect::None) return;
        m_keys.push_back({&key, held});
        Press(held, KeySource(key));
        return;
    }
    if (it == m_keys.end()) return;
    // Copied first, because erasing the entry invalidates the iterator.
    const HeldKey released = *it;
    m_keys.erase(it);
    Release(released.held, KeySource(key));
}

void CInputMapper::OnPadAxis(int32_t pad, PadAxis axis, int32_t value, InputMode mode) {
    if (axis >= PadAxis::Count) return;
    Pad& state = m_pads[pad];
    value = std::clamp(value, IsTrigger(axis) ? 0 : kPadAxisMin, kPadAxisMax);
    state.axes[static_cast<size_t>(axis)] = value;
    // A stick's position is only stored here; Tick turns it into movement.
    if (!IsTrigger(axis)) return;
    const int32_t side = axis == PadAxis::LeftTrigger ? 0 : 1;
    const uint64_t source = PadSource(pad, kTriggerControl + side);
    // A trigger presses at kTriggerPress but lets go only below kTriggerRelease, and a value
    // between the two keeps the present state, so a trigger resting near one threshold does not
    // flicker.
    if (!state.triggers[side] && value >= kTriggerPress) {
        state.triggers[side] = true;
        PressButton(side, source);
    } else if (state.triggers[side] && value < kTriggerRelease) {
        state.triggers[side] = false;
        ReleaseButton(side, source, false);
    }
}

void CInputMapper::OnPadButton(int32_t pad, PadButton button, bool down, InputMode mode) {
    if (button >= PadButton::Count) return;
    Pad& state = m_pads[pad];
    Held& held = state.buttons[static_cast<size_t>(button)];
    const uint64_t source = PadSource(pad, static_cast<uint32_t>(button));
    if (down) {
        if (held.effect != Effect::None) return;  // already down
        held = PadEffect(button, mode);
        Press(held, source);
    } else {
        // The stored effect decides what is released, not the present mode: A pressed in the menu
        // as Return releases Return even if play has begun since. A button that had no effect
        // releases nothing.
        const Held released = held;
        held = Held{};
        Release(released, source);
    }
}

void CInputMapper::ReleasePad(int32_t pad, Pad& state) {
    for (size_t b = 0; b < std::size(state.buttons); ++b) {
        const Held released = state.buttons[b];
        state.buttons[b] = Held{};
        Release(released, PadSource(pad, static_cast<uint32_t>(b)));
    }
    for (int32_t side = 0; side < 2; ++side) {
        if (state.triggers[side]) ReleaseButton(side, PadSource(pad, kTriggerControl + side), false);
        state.triggers[side] = false;
    }
    // With its axes at zero a stick that is still pushed moves nothing until its next axis event.
    for (int32_t& axis : state.axes) axis = 0;
}

void CInputMapper::OnPadRemoved(int32_t pad) {
    auto it = m_pads.find(pad);
    if (it == m_pads.end()) return;
    ReleasePad(pad, it->second);
    m_pads.erase(it);
}

void CInputMapper::ReleaseAll() {
    for (auto& [pad, state] : m_pads) ReleasePad(pad, state);
    // The list is taken over and emptied before the releases go out, so the target is never called
    // while m_keys still names those keys as held.
    const std::vector<HeldKey> keys = std::move(m_keys);
    m_keys.clear();
    for (const HeldKey& k : keys) Release(k.held, KeySource(*k.key));
    m_heldMs = 0.0;
}

void CInputMapper::Tick(double ms, InputMode mode) {
    if (!(ms > 0.0)) return;
    // A long gap between ticks counts as kMaxTickMs at most, so the pointer does not leap after a
    // stall.
    ms = std::min(ms, kMaxTickMs);
    double vx = 0.0;
    double vy = 0.0;
    // Held directions, each counted once however many controls hold it.
    bool directions[4] = {};  // up, down, left, right
    auto hold = [&](Effect effect) {
        // Relies on Up, Down, Left and Right being the last values of Effect, in that order.
        if (effect >= Effect::Up) directions[static_cast<int>(effect) - static_cast<int>(Effect::Up)] = true;
    };
    for (const auto& [pad, state] : m_pads) {
        const double x = state.axes[static_cast<size_t>(PadAxis::LeftX)];
        const double y = state.axes[static_cast<size_t>(PadAxis::LeftY)];
        const double deflection = std::hypot(x, y);
        const double speed = StickSpeed(deflection);
        // Dividing by the deflection keeps the stick's direction: x and y in the ratio 3 to 4 get
        // 0.6 and 0.8 of the speed. The test also keeps a centred stick from dividing by zero.
        if (speed > 0.0) {
            vx += speed * x / deflection;
            vy += speed * y / deflection;
        }
        // In the menu held directions move nothing, though the stick still does.
        if (mode != InputMode::Menu) {
            for (const Held& held : state.buttons) hold(held.effect);
        }
    }
    for (const HeldKey& k : m_keys) {
        // A direction counts while its key still aims: W A S D stop once a name is typed.
        if (mode != InputMode::Menu && !(mode == InputMode::Text && IsLetter(*k.key))) hold(k.held.effect);
    }
    // Opposite directions cancel out; if nothing else is held, the ramp below then starts over.
    const double dx = (directions[3] ? 1.0 : 0.0) - (directions[2] ? 1.0 : 0.0);
    const double dy = (directions[1] ? 1.0 : 0.0) - (directions[0] ? 1.0 : 0.0);
    if (dx != 0.0 || dy != 0.0) {
        m_heldMs += ms;
        // The time held stands in for a stick's deflection: half of kRampMs acts like a stick
        // halfway past the dead zone, a quarter of full speed. Dividing by the length gives a
        // diagonal about 0.71 of the speed on each axis, so it is no faster than a straight line.
        const double ramp = std::min(1.0, m_heldMs / kRampMs);
        const double speed = StickSpeed(kDeadZone + (kFullDeflection - kDeadZone) * ramp);
        const double length = std::hypot(dx, dy);
        vx += speed * dx / length;
        vy += speed * dy / length;
    } else {
        m_heldMs = 0.0;
    }
    // Several controls together move no faster than one at its full.
    const double speed = std::hypot(vx, vy);
    // Both parts shrink by one factor, which keeps the direction: two sticks fully pushed the same
    // way add up to twice the limit and are halved.
    if (speed > kFullSpeed) {
        vx *= kFullSpeed / speed;
        vy *= kFullSpeed / speed;
    }
    // Speeds are in pixels per second: 100 over 16 ms is 1.6 pixels, of which one moves now and
    // 0.6 waits in the carry.
    Emit(vx * ms / 1000.0, vy * ms / 1000.0);
}

// This carry is separate from the mouse's, so a change of mouse speed does not discard the
// fractions of sticks and held directions.
void CInputMapper::Emit(double dx, double dy) {
    m_carry[0] += dx;
    m_carry[1] += dy;
    const int32_t x = TakeWhole(m_carry[0]);
    const int32_t y = TakeWhole(m_carry[1]);
    if (x != 0 || y != 0) m_target.Move(x, y);
}

}  // namespace platform
