#include "platform/web/web_host.h"

#include <emscripten.h>

#include <cstdint>
#include <string>

#include "platform/internal.h"
#include "platform/keys.h"
#include "platform/pad.h"
#include "platform/platform.h"

// The page's side (web/page.js): Module.csg.
EM_JS(int, csg_web_take_event, (int32_t * out, int nameCapacity), { return Module.csg.takeEvent(out, nameCapacity); });
EM_JS(void, csg_web_poll_pads, (), { Module.csg.pollPads(); });
EM_JS(void, csg_web_show_cursor, (int shown), { Module.csg.showCursor(!!shown); });
EM_JS(void, csg_web_message_box, (const char* text), { Module.csg.messageBox(UTF8ToString(text)); });

namespace platform {

namespace {

// One event of the page's queue, as csg_web_take_event writes it.
struct PageEvent {
    int32_t kind;  // 1 move, 2 button, 3 key, 4 focus, 5 close, 6 pad axis, 7 pad button, 8 pad
                   // unplugged, 9 pad plugged in
    int32_t a;
    int32_t b;
    char name[116];
};

static_assert(sizeof(PageEvent) == 128, "laid out as the page writes it");

}  // namespace

void* CWebHost::CreateNativeWindow(const std::string& title, int width, int height, bool fullScreen, bool visible,
                                   std::string& error) {
    m_open = true;
    static int canvas = 0;
    return &canvas;
}

void CWebHost::PumpEvents() {
    csg_web_poll_pads();
    PageEvent e{};
    while (csg_web_take_event(&e.kind, sizeof e.name) != 0) {
        PadAxis axis{};
        PadButton button{};
        switch (e.kind) {
            case 1: detail::LiveMouse(1, e.a, e.b); break;
            case 2: detail::LiveMouse(2, e.a, e.b); break;
            case 3:
                if (const KeyInfo* key = FindKeyByName(e.name)) detail::LiveKey(*key, e.a != 0);
                break;
            case 4: detail::SetFocus(e.a != 0); break;
            case 5: detail::PostToMain(WM_CLOSE, 0, 0); break;
            case 6:
                if (FindPadAxis(e.name, axis)) detail::LivePadAxis(e.a, axis, e.b);
                break;
            case 7:
                if (FindPadButton(e.name, button)) detail::LivePadButton(e.a, button, e.b != 0);
                break;
            case 8: detail::LivePadRemoved(e.a); break;
            case 9: detail::LivePadAdded(e.a, e.name); break;
            default: break;
        }
    }
}

CHost& BuiltInHost() {
    static CWebHost host;
    return host;
}

void CWebHost::ShowCursor(bool shown) { csg_web_show_cursor(shown ? 1 : 0); }

void CWebHost::ShowMessageBox(void* owner, const std::string& caption, const std::string& text) {
    csg_web_message_box(text.c_str());
}

}  // namespace platform
