// Game controllers on SDL's game-controller interface: every controller SDL knows, plugged in before
// or during the run, several at once, its events handed to the shared layer under a small number of
// its own (the lowest free, from 0). Plugging in and out is traced ("ev":"controller", its number,
// name and "plugged" 1 or 0). For scripted controller lines it attaches a virtual controller and
// plays them on it, so that they take the whole path of a real one.
#pragma once

#include <cstdint>
#include <map>

#include "platform/input_event.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Joystick;

namespace platform {

class CSdlPads {
public:
    CSdlPads() = default;
    CSdlPads(const CSdlPads&) = delete;
    CSdlPads& operator=(const CSdlPads&) = delete;

    // Starts SDL's game-controller interface (once); the controllers already there then arrive as
    // added. Without it (an error on stderr) no controller is seen.
    void Open();
    // Takes a controller event: added (opened), removed, axis, button. false for any other event.
    bool Handle(const SDL_Event& event);
    // Attaches the virtual controller for scripted lines; false (with a line on stderr) when SDL
    // cannot.
    bool AttachVirtual();
    // Sets the virtual controller's axis or button as the scripted line says (trigger values 0 to
    // 32767 as the controller interface reports them); "removed" unplugs it, and the next line
    // plugs a new one in.
    void Feed(const InputEvent& event);

    // Our number for SDL's axis or button value; false for one we do not know.
    static bool FromSdlAxis(int sdlAxis, PadAxis& axis);
    static bool FromSdlButton(int sdlButton, PadButton& button);
    // SDL's value for our axis or button.
    static int ToSdlAxis(PadAxis axis);
    static int ToSdlButton(PadButton button);

private:
    struct Opened {
        _SDL_GameController* controller;
        int32_t number;
    };

    bool m_open = false;
    std::map<int32_t, Opened> m_pads;  // by SDL's joystick instance id
    _SDL_Joystick* m_virtual = nullptr;
};

}  // namespace platform
