/*
 * Keeps the opened controllers in a map from SDL's instance id to the game's own small number, and
 * passes their events on under that number. Added and removed events maintain the map, and axis
 * and button events are looked up in it, so input from a controller that was never opened is
 * dropped. Scripted lines take the same road: Feed sets the state of a virtual joystick, and SDL's
 * events for it come back through Handle.
 */
#include "platform/sdl/sdl_pads.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

void CSdlPads::Open() {
    // SDL counts its subsystem starts, so a second success must not start it again. After a
    // failure m_open stays false and a later call tries anew.
    if (m_open) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "game controllers are not available: %s\n", SDL_GetError());
        return;
    }
    m_open = true;
}

// Matches by SDL's name for the axis, so the two enums need not share an order. False when SDL has
// no name for the value or FindPadAxis does not know it.
bool CSdlPads::FromSdlAxis(int sdlAxis, PadAxis& axis) {
    const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(sdlAxis));
    return name != nullptr && FindPadAxis(name, axis);
}

bool CSdlPads::FromSdlButton(int sdlButton, PadButton& button) {
    const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(sdlButton));
    return name != nullptr && FindPadButton(name, button);
}

// The way back relies on PadAxisName spelling the axis as SDL does; SDL answers -1 for a name it
// cannot read.
int CSdlPads::ToSdlAxis(PadAxis axis) { return SDL_GameControllerGetAxisFromString(PadAxisName(axis)); }

int CSdlPads::ToSdlButton(PadButton button) { return SDL_GameControllerGetButtonFromString(PadButtonName(button)); }

bool CSdlPads::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // In this event alone `which` is a device index; the others carry the instance id, the
            // key of m_pads.
            SDL_GameController* controller = SDL_GameControllerOpen(e.cdevice.which);
            if (controller == nullptr) return true;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            if (m_pads.count(id) != 0) {
                SDL_GameControllerClose(controller);  // already open: one reference is enough
                return true;
            }
            // The lowest free number: with 0 and 2 taken, the new controller gets 1.
            int32_t number = 0;
            while (
                std::any_of(m_pads.begin(), m_pads.end(), [&](const auto& pad) { return pad.second.number == number; }))
                ++number;
            m_pads[id] = {controller, number};
            const char* name = SDL_GameControllerName(controller);
            detail::LivePadAdded(number, name != nullptr ? name : "");
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = m_pads.find(e.cdevice.which);
            if (it == m_pads.end()) return true;
            // Reported first, because the number is read from the entry that is erased below.
            detail::LivePadRemoved(it->second.number);
            SDL_GameControllerClose(it->second.controller);
            m_pads.erase(it);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto it = m_pads.find(e.caxis.which);
            PadAxis axis{};
            if (it != m_pads.end() && FromSdlAxis(e.caxis.axis, axis))
                detail::LivePadAxis(it->second.number, axis, e.caxis.value);
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto it = m_pads.find(e.cbutton.which);
            PadButton button{};
            if (it != m_pads.end() && FromSdlButton(e.cbutton.button, button))
                detail::LivePadButton(it->second.number, button, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        default: return false;
    }
}

bool CSdlPads::AttachVirtual() {
    Open();
    if (!m_open) return false;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // With SDL's full counts, a virtual axis or button index equals the controller enum's value,
    // which Feed passes directly.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Citadelskyguard scripted controller";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) m_virtual = SDL_JoystickOpen(index);
    if (m_virtual == nullptr) {
        std::fprintf(stderr, "cannot attach the scripted controller: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

void CSdlPads::Feed(const InputEvent& ev) {
    if (ev.kind == InputEventKind::PadRemoved) {
        // Unplugged: SDL reports it removed; the next line plugs a new one in.
        if (m_virtual == nullptr) return;
        // The id is read while the joystick is still open. Device indices shift as controllers
        // come and go, so the one to detach is found by this id.
        const SDL_JoystickID id = SDL_JoystickInstanceID(m_virtual);
        SDL_JoystickClose(m_virtual);
        m_virtual = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
        }
        return;
    }
    // The first scripted line, or the first after an unplug, attaches the controller on demand.
    if (m_virtual == nullptr && !AttachVirtual()) return;
    if (ev.kind == InputEventKind::PadAdded) return;  // plugged in: nothing more
    if (ev.kind == InputEventKind::PadAxis) {
        // For a trigger, 0 becomes -32768, 16384 becomes 0 and 32767 becomes 32766, all within
        // Sint16; a stick's value passes unchanged.
        const PadAxis axis = static_cast<PadAxis>(ev.a);
        // The controller interface reads a trigger's whole joystick range as 0 to 32767.
        const int32_t value = IsTrigger(axis) ? ev.b * 2 - 32768 : ev.b;
        SDL_JoystickSetVirtualAxis(m_virtual, ToSdlAxis(axis), static_cast<Sint16>(value));
    } else {
        SDL_JoystickSetVirtualButton(m_virtual, ToSdlButton(static_cast<PadButton>(ev.a)),
                                     ev.kind == InputEventKind::PadDown ? SDL_PRESSED : SDL_RELEASED);
    }
}

}  // namespace platform
