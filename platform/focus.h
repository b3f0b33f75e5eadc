// Focus and pause: whether the game's window has the input focus, whether the game is paused, and
// from both whether the window holds the pointer. A lost focus lets go of every control held and
// gives the pointer back; the game hears of each change as WM_ACTIVATEAPP.
#pragma once

namespace platform {

// Whether the game's window has the input focus (relative mouse mode follows it).
bool HasFocus();
// The game is paused or resumed (the frame loop says so at each change): in a window the pointer is
// then given back and the cursor shown, and the presenter shows "PAUSED" over the picture.
void SetPaused(bool paused);
bool IsPaused();
// Whether the game's window holds the pointer now (relative movement, cursor hidden): it has the
// focus, a mouse sink is set and it is full-screen or not paused.
bool WantsPointer();

}  // namespace platform
