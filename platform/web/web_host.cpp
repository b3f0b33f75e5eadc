/*
 * Carries calls between the game and the page's script. Input is pulled: each PumpEvents lets the
 * page poll its controllers, tells it where the cross-hair is, then empties the page's queue one
 * record at a time into the shared layer's Live functions. Cursor and message box calls go the
 * other way, straight to the page.
 */
#include "platform/web/web_host.h"

#include <emscripten.h>

#include <cstdint>
#include <string>

#include "platform/internal.h"
#include "platform/keys.h"
#include "platform/pad.h"
#include "platform/platform.h"
#include "platform/web/page_events.h"

// The page's side (web/page.js): Module.csg.
EM_JS(int, csg_web_take_event, (int32_t * out, int nameCapacity), { return Module.csg.takeEvent(out, nameCapacity); });
EM_JS(void, csg_web_poll_pads, (), { Module.csg.pollPads(); });
EM_JS(void, csg_web_cross_hair, (int x, int y, int text), { Module.csg.crossHair(x, y, !!text); });
EM_JS(void, csg_web_show_cursor, (int shown), { Module.csg.showCursor(!!shown); });
// The script gets an address in the program's memory, and UTF8ToString makes a string of its own
// from it.
EM_JS(void, csg_web_message_box, (const char* text), { Module.csg.messageBox(UTF8ToString(text)); });

namespace platform {

void* CWebHost::CreateNativeWindow(const std::string& title, int width, int height, bool fullScreen, bool visible,
                                   std::string& error) {
    m_open = true;
    // Only the address matters: a handle that is not null and is the same at each call.
    static int canvas = 0;
    return &canvas;
}

void CWebHost::PumpEvents() {
    // Polled before the queue is read, so that what the poll finds is handled in this same pass.
    csg_web_poll_pads();
    // Touches aim from the cross-hair; in a name they drag the strip instead.
    csg_web_cross_hair(CrossHairX(), CrossHairY(), detail::CurrentInputMode() == InputMode::Text ? 1 : 0);
    PageEvent e{};
    // The page writes kind, a, b and the name straight into `e`, whose layout page_events.h pins
    // down. The capacity is the name's 116 bytes, not the record's 128. A 0 ends the loop.
    while (csg_web_take_event(reinterpret_cast<int32_t*>(&e), kPageEventNameBytes) != 0) {
        PadAxis axis{};
        PadButton button{};
        switch (e.kind) {
            case PageEventKind::Move: detail::LiveMouse(MouseEvent::Move, e.a, e.b); break;
            case PageEventKind::Button: detail::LiveMouse(MouseEvent::Button, e.a, e.b); break;
            case PageEventKind::Key:
                // Keys, axes and buttons arrive by name; one the game does not know is dropped.
                if (const KeyInfo* key = FindKeyByName(e.name)) detail::LiveKey(*key, e.a != 0);
                break;
            case PageEventKind::Focus: detail::LiveFocus(e.a != 0); break;
            case PageEventKind::Close: detail::LiveMessage(WM_CLOSE, 0, 0); break;
            case PageEventKind::PadAxis:
                if (FindPadAxis(e.name, axis)) detail::LivePadAxis(e.a, axis, e.b);
                break;
            case PageEventKind::PadButton:
                if (FindPadButton(e.name, button)) detail::LivePadButton(e.a, button, e.b != 0);
                break;
            case PageEventKind::PadRemoved: detail::LivePadRemoved(e.a); break;
            case PageEventKind::PadAdded: detail::LivePadAdded(e.a, e.name); break;
            default: break;
        }
    }
}

CHost& BuiltInHost() {
    // Built at the first call and shared by all callers afterwards.
    static CWebHost host;
    return host;
}

void CWebHost::ShowNativeCursor(bool shown) { csg_web_show_cursor(shown ? 1 : 0); }

void CWebHost::ShowMessageBox(void* owner, const std::string& caption, const std::string& text) {
    csg_web_message_box(text.c_str());
}

}  // namespace platform
