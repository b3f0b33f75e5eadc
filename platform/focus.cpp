// Focus and pause (focus.h).
#include "platform/focus.h"

#include "platform/host.h"
#include "platform/internal.h"

namespace platform {

namespace {

bool g_focus = true;
bool g_paused = false;

}  // namespace

bool HasFocus() { return g_focus; }
void SetPaused(bool paused) { g_paused = paused; }
bool IsPaused() { return g_paused; }

bool WantsPointer() {
    void* native = detail::GameNativeWindow();
    CHost* host = detail::Host();
    const bool fullScreen = native != nullptr && host != nullptr && host->IsFullScreen(native);
    return g_focus && detail::HasMouseSink() && (fullScreen || !g_paused);
}

namespace detail {

void ApplyFocus(bool focus) {
    g_focus = focus;
    // Losing the focus lets go of everything held and gives the pointer back; the media library
    // takes it again once focused.
    if (!focus) ReleaseHeldInput();
    if (!focus && DisplayLive()) Host()->ReleasePointer();
    PostToGameWindow(WM_ACTIVATEAPP, focus ? 1 : 0, 0);
}

void ResetFocusForTest() {
    g_focus = true;
    g_paused = false;
}

}  // namespace detail

}  // namespace platform
