// DDI: the game's media library. Display device and 16-bit (RGB565) surfaces with blits, keyboard,
// mouse and wave sounds. Every result is a 32-bit code: 1 success, 4 out of memory, 20 display
// problem, 21 surface lost. A handle that is 0 or already released makes every call return 0 and
// change nothing. Pictures and sounds are the executable's embedded resources, found by name without
// regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

using DDIRESULT = int32_t;
constexpr DDIRESULT DDI_OK = 1;
constexpr DDIRESULT DDIERR_OUTOFMEMORY = 4;
constexpr DDIRESULT DDIERR_DISPLAY = 20;
constexpr DDIRESULT DDIERR_SURFACELOST = 21;

using HDDIDEVICE = uint32_t;
using HDDISURFACE = uint32_t;
using HIDIKEYBOARD = uint32_t;
using HIDIMOUSE = uint32_t;
using HSDISOUND = uint32_t;

// Surface placement for LoadBitmap / CreateSurface.
constexpr int32_t DDI_SYSTEM_MEMORY = 0;
constexpr int32_t DDI_VIDEO_MEMORY = 1;

// One mouse event as handed to the registered callback.
struct DDIMOUSEEVENT {
    int32_t type;  // 1 movement, 2 button
    void* user;    // the value given to IDIMouse_SetCallBack
    int32_t a;     // movement: dx; button: index (0 left, 1 right)
    int32_t b;     // movement: dy; button: state (1 pressed, 0 released)
};
using IDIMOUSECALLBACK = void (*)(DDIMOUSEEVENT* event);

// A picture of the back buffer to write as a PNG at the Flip of one frame.
struct DDISHOT {
    int64_t frame;  // as platform::FrameNumber counts
    std::string path;
};

// Receives one trace record: the members of a compact JSON object without its braces, e.g.
// "\"ev\":\"sound\",\"name\":\"Launch\"". The library traces every sound the game asks to play.
using DDITRACESINK = void (*)(const std::string& body);

// How the run uses the library, decided by the layer that sets it up.
struct DDISETTINGS {
    bool headless = false;         // in-memory display and sound device, whatever the window
    double frameMs = 0.0;          // > 0: virtual clock, each Flip stands for frameMs milliseconds and
                                   // nothing waits (no vertical blank, no pacing); 0: the live clock
    std::vector<DDISHOT> shots;    // pictures written by Flip, any number
    DDITRACESINK trace = nullptr;  // nullptr: nothing is traced
    // Headless sound: the milliseconds the frame being flipped stands for (a replay's recorded time);
    // nullptr: frameMs, or the live clock.
    double (*frameTime)() = nullptr;
    // The sound device must come up (a replay of a run that had one): when it cannot be opened, the
    // sounds load and play silently all the same.
    bool soundRequired = false;
    // A replay shown to a player: the pointer stays free (nothing the player does reaches the game),
    // and Flip presents only the frames for which showFrame returns true (pictures are written for
    // every frame). nullptr: every frame is shown.
    bool capturePointer = true;
    bool (*showFrame)() = nullptr;
    bool integerScale = false;  // the picture only at whole multiples of its size, black around
    int32_t presenter = 0;      // how a live picture reaches the window: 0 decided by the
                                // machine (its pixels where the only renderer is a software
                                // one), 1 the window's pixels, 2 a renderer
};
constexpr int32_t DDI_PRESENT_AUTO = 0;
constexpr int32_t DDI_PRESENT_PIXELS = 1;
constexpr int32_t DDI_PRESENT_RENDERER = 2;

// ---- Library ---------------------------------------------------------------------------------------

// Hands the library the run's settings. They are kept across DXI_Initialise and DDI_ShutDown (the
// defaults above until the first call); `headless` chooses the device made at the next display
// set-up, the rest holds from the next call that uses it.
void DDI_Configure(const DDISETTINGS& settings);
// Hands the library the program's window, after it is shown. A headless window (or none), or the
// headless setting, gives an in-memory display and sound device.
void DXI_Initialise(HINSTANCE instance, HWND window);
// Last call at exit: releases whatever is still held.
void DDI_ShutDown();

// ---- Display device --------------------------------------------------------------------------------

DDIRESULT DDI_EnumerateDevices();         // 1 when a usable device exists
HDDIDEVICE DDI_GetDevice(int32_t index);  // device 0, or 0 if none
// Sets up a width x height back buffer and primary surface shown desktop full-screen, scaled in (the
// game asks for 640 x 480 x 16). 20 unless bitsPerPixel is 16 and both sides are 1 to 8192, or when
// the display cannot be set up; 4 without memory. The same size again keeps both surfaces.
DDIRESULT DDIDevice_SetupFullScreen(int32_t width, int32_t height, int32_t bitsPerPixel, HDDIDEVICE device);
// As DDIDevice_SetupFullScreen, for windowed showing: the back buffer is size[0] x size[1] (20 when
// size is nullptr); originAndSize (x, y, width, height) and backBuffers are not used.
DDIRESULT DDIDevice_SetupWindowed(const int32_t* originAndSize, const int32_t* size, int32_t backBuffers,
                                  HDDIDEVICE device);
// The device's primary surface. What is shown is always the back buffer: Flip copies nothing into it.
DDIRESULT DDIDevice_GetPrimarySurface(HDDISURFACE* surface, HDDIDEVICE device);
DDIRESULT DDIDevice_GetBackBuffer(HDDISURFACE* surface, HDDIDEVICE device);
// Bytes of the video-memory budget still free (8 MB unless a test set another).
uint32_t DDIDevice_GetAvailableVidMem(HDDIDEVICE device);
// Shows the back buffer: presents it scaled to the window and waits for the vertical blank (or paces
// live runs to 60 Hz). With the virtual clock or headless, returns at once. Writes the pictures the
// settings ask for at this frame (a picture that cannot be written is named on stderr).
// A lost back buffer shows black, is re-created cleared and gives 21.
DDIRESULT DDIDevice_Flip(HDDIDEVICE device, int32_t wait);

// ---- Surfaces --------------------------------------------------------------------------------------

// Loads the named bitmap resource (8-bit palettised or 24-bit BMP) as RGB565. Placement 1 draws on
// the video-memory budget and fails with 4 when it does not fit. On failure *surface is 0.
DDIRESULT DDISurface_LoadBitmap(const char* name, int32_t placement, HDDIDEVICE device, HDDISURFACE* surface);
// A new surface of that size (1 to 16384 a side), filled with colour 0: 1, or 4 when video memory or
// the handle table runs out; 0 for bad arguments. On failure *surface is 0.
DDIRESULT DDISurface_CreateSurface(int32_t width, int32_t height, int32_t placement, HDDIDEVICE device,
                                   HDDISURFACE* surface);
// Frees the surface and sets *surface to 0.
DDIRESULT DDISurface_Release(HDDISURFACE* surface);
// Re-creates a lost surface (its pixels stay gone until loaded or drawn again); 1 otherwise too.
DDIRESULT DDISurface_RestoreSurface(HDDISURFACE surface);
uint32_t DDISurface_GetWidth(HDDISURFACE surface);
uint32_t DDISurface_GetHeight(HDDISURFACE surface);
// Colour `colour` (the game always passes 0, black) becomes transparent in blits from the surface.
DDIRESULT DDISurface_SetColourKey(uint32_t colour, HDDISURFACE surface);
DDIRESULT DDISurface_RemoveColourKey(HDDISURFACE surface);
// Copies source (or the part sourceRect, right and bottom exclusive) to (x, y) of destination,
// clipped to the destination; keyed pixels are skipped. 21 if either surface is lost.
DDIRESULT DDISurface_Blit(int32_t x, int32_t y, const RECT* sourceRect, HDDISURFACE destination, HDDISURFACE source);
// Scales the whole source (or sourceRect) into destRect (nearest pixel), clipped to the destination.
DDIRESULT DDISurface_StretchBlit(const RECT* destRect, const RECT* sourceRect, HDDISURFACE destination,
                                 HDDISURFACE source);
// Fills the surface (or destRect of it) with the colour.
DDIRESULT DDISurface_ColourBlit(uint32_t colour, const RECT* destRect, HDDISURFACE surface);

// ---- Input -----------------------------------------------------------------------------------------

DDIRESULT IDI_Initialise();
DDIRESULT IDIKeyboard_CreateDevice(HIDIKEYBOARD* keyboard);
DDIRESULT IDIMouse_CreateDevice(HIDIMOUSE* mouse);
// 1 while the key (a DirectInput scan code) is down; 0 otherwise and for the 0 handle.
int32_t IDIKeyboard_IsPressed(uint8_t key, HIDIKEYBOARD keyboard);
// Every movement and button change from now on calls `callback` on the program's thread, while
// messages are pumped, with `user` in the record.
DDIRESULT IDIMouse_SetCallBack(IDIMOUSECALLBACK callback, void* user, HIDIMOUSE mouse);
DDIRESULT IDIMouse_ReleaseDevice(HIDIMOUSE* mouse);
DDIRESULT IDIKeyboard_ReleaseDevice(HIDIKEYBOARD* keyboard);
void IDI_Release();

// ---- Sound -----------------------------------------------------------------------------------------

// Opens the sound device (in memory when headless). Fails without a device; every later sound call
// is then a silent no-op.
DDIRESULT SDI_Initialise(int32_t flags);
// Loads the named wave resource (8- or 16-bit mono PCM) with `copies` voices that may sound at once.
DDIRESULT SDI_LoadWav(const char* name, int32_t copies, HSDISOUND* sound);
// Starts a free copy from its beginning, looping if loop is 1 (with no free copy nothing sounds), and
// traces the request ("ev":"sound" with the sound's name) either way.
DDIRESULT SDI_Play(HSDISOUND sound, int32_t loop);
// Stops every copy of the sound.
DDIRESULT SDI_Stop(HSDISOUND sound);
DDIRESULT SDI_ReleaseSound(HSDISOUND* sound);

// The program's entry hands its arguments here before anything else: when they are those of a
// child process the library starts itself (it asks one what kind of renderer the display has), the
// child's work is done and its exit code returned; otherwise -1.
int32_t DDIExt_RunChildTask(int argc, char** argv);

// ---- Extensions for tests and tools (not used by the game code) ------------------------------------

// Read access to a surface's RGB565 pixels; pitch in pixels. nullptr for a bad or lost surface.
const uint16_t* DDIExt_GetPixels(HDDISURFACE surface, int32_t* pitch);
// Marks one surface lost (0: every surface), as when the display device is reset.
void DDIExt_MarkLost(HDDISURFACE surface);
// Sets the video-memory budget in bytes (default 8 MB); takes effect for later loads.
void DDIExt_SetVidMemBudget(uint32_t bytes);
// Kept scaled copies of keyed stretches: the room for them in bytes (0 keeps none; drops every copy
// held), and what they did since the library was set up.
struct DDISCALEDCOPYCOUNTS {
    int64_t hits, misses, made, evicted;
    uint64_t bytes;  // held now
};
void DDIExt_SetScaledCopyCapacity(uint32_t bytes);
DDISCALEDCOPYCOUNTS DDIExt_ScaledCopyCounts();
// Number of surfaces currently alive (created or loaded, not released).
int32_t DDIExt_LiveSurfaceCount();
// Copies of the sound now playing; total copies started since SDI_Initialise, over all sounds.
int32_t DDIExt_PlayingCopies(HSDISOUND sound);
int64_t DDIExt_StartCount();
// Headless sound device only: mixes the next `frames` samples (signed 16-bit mono at
// DDIExt_AudioRate ()) into out and returns how many; 0 when live or without SDI_Initialise.
// Each Flip also lets the headless device consume the samples of the frame's time: frameMs
// milliseconds with the virtual clock, else the real time since the previous Flip (at most 250 ms).
int32_t DDIExt_MixForTest(int16_t* out, int32_t frames);
// Sample rate of the open sound device; 0 when none is open.
int32_t DDIExt_AudioRate();
