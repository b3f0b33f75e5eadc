// One input event as the layer delivers it, live or scripted: a key, the mouse, a game controller,
// the focus or a close, with the frame whose message pass delivers it. Scripts and demos write the
// same record as text ("FRAME WHAT ...", control/script_event.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/keys.h"
#include "platform/pad.h"

namespace platform {

enum class InputEventKind : uint8_t {
    KeyDown,  // also an auto-repeat when the key is already down
    KeyUp,
    MouseMove,
    MouseDown,
    MouseUp,
    FocusLost,
    FocusGained,
    Close,
    Time,     // demos only: the frame's elapsed time as the frame loop measured it (never delivered)
    PadAxis,  // a game controller's axis moved
    PadDown,  // a game controller's button went down
    PadUp,
    PadRemoved,  // a game controller went away (whatever it held is let go of)
    PadAdded,    // a game controller was plugged in (the game only hears of it in the trace)
    Gap,         // demos only: time the frame loop dropped on purpose before this frame (a window
                 // move, an activation, a hidden page), part of no frame's time (never delivered)
};

struct InputEvent {
    int64_t frame = 0;
    InputEventKind kind = InputEventKind::Close;
    const KeyInfo* key = nullptr;  // key events
    int32_t a = 0;                 // mouse move: dx; mouse button: 0 left, 1 right; pad: PadAxis or PadButton
    int32_t b = 0;                 // mouse move: dy; pad axis: its value
    int32_t pad = 0;               // pad events: which controller (0 unless the line names another)
    int64_t ticks = 0;             // time, gap: nanoseconds (written as milliseconds with 6 decimals)
    std::string name;              // pad added: the controller's name
};

}  // namespace platform
