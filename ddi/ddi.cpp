// The library's calls: handle checks and dispatch to the core (surfaces, blits, mixer) and to the
// backend (the SDL window and audio device live, memory when headless).
#include "control/trace.h"
#include "ddi/ddi.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "ddi/backend.h"
#include "ddi/core/blitter.h"
#include "ddi/core/bmp_decoder.h"
#include "ddi/core/handle_table.h"
#include "ddi/core/headless_backend.h"
#include "ddi/core/shot_writer.h"
#include "ddi/core/surface.h"
#include "ddi/core/wave_decoder.h"
#include "ddi/live_backend.h"
#include "ddi/mixer.h"
#include "platform/platform.h"
#include "res/resources.h"

namespace {

using ddi::CSurface;

// The one device, keyboard and mouse have fixed handles that the calls compare against; none is 0,
// which stands for no handle.
constexpr HDDIDEVICE kDevice = 0xD0000001u;
constexpr HIDIKEYBOARD kKeyboard = 0x4B000001u;
constexpr HIDIMOUSE kMouse = 0x4D000001u;
// 8388608 bytes: room for 13 surfaces of 640 x 480, at 614400 bytes each.
constexpr uint32_t kDefaultBudget = 8u * 1024u * 1024u;

// All state that DDI_ShutDown throws away, the budget and the blitter included; a budget set
// earlier returns to the default there.
struct Library {
    HWND window = nullptr;
    std::unique_ptr<ddi::CBackend> backend;
    ddi::CHeadlessBackend* headless = nullptr;  // the backend when it is the in-memory one

    ddi::CHandleTable<CSurface> surfaces;
    ddi::CBlitter blitter;
    uint32_t budget = kDefaultBudget;
    HDDISURFACE backBuffer = 0;
    HDDISURFACE primary = 0;
    // Starts below 0 so that a frame numbered 0 still counts as new in DDIDevice_Flip.
    int64_t lastShotFrame = -1;

    bool input = false;
    bool keyboard = false;
    bool mouse = false;
    IDIMOUSECALLBACK mouseCallback = nullptr;
    void* mouseUser = nullptr;

    std::unique_ptr<ddi::CMixer> mixer;
};

Library& Lib() {
    static Library library;
    return library;
}

// Outside the library's state: kept across DXI_Initialise and DDI_ShutDown.
DDISETTINGS& Settings() {
    static DDISETTINGS settings;
    return settings;
}

// Makes the backend at the first call that needs it, from the settings and window of that moment,
// so both must be set before. When no live backend can be made, the in-memory one takes its place,
// so callers always get a backend.
ddi::CBackend& Backend() {
    Library& l = Lib();
    if (!l.backend) {
        if (!Settings().headless) l.backend = ddi::MakeLiveBackend(l.window, Settings());
        if (l.backend) {
            l.headless = nullptr;
        } else {
            auto headless = std::make_unique<ddi::CHeadlessBackend>(Settings().frameMs, Settings().frameTime);
            l.headless = headless.get();
            l.backend = std::move(headless);
        }
    }
    return *l.backend;
}

// Marks every surface lost once the device reported a reset.
void CheckReset() {
    Library& l = Lib();
    // Asks l.backend directly, since Backend() would create one just to be asked.
    if (l.backend && l.backend->TakeDeviceReset()) {
        // The back buffer is in this table too, so a reset noticed at the start of a flip takes
        // that flip's lost path.
        l.surfaces.ForEach([](CSurface& s) { s.MarkLost(); });
        l.blitter.ForgetAll();
    }
}

CSurface* Surface(HDDISURFACE handle) { return handle ? Lib().surfaces.Get(handle) : nullptr; }

// Summed afresh at each call, so no running total has to follow releases. Lost surfaces still
// count, since VideoBytes goes by size and placement.
uint32_t VideoMemoryUsed() {
    uint32_t used = 0;
    Lib().surfaces.ForEach([&](const CSurface& s) { used += s.VideoBytes(); });
    return used;
}

uint32_t VideoMemoryFree() {
    const uint32_t used = VideoMemoryUsed();
    // The budget can be lowered below what is already in use; the unsigned difference would then
    // wrap to a huge number, so 0 is given.
    return Lib().budget > used ? Lib().budget - used : 0;
}

// A new surface of that size and placement, its pixels 0 or, with `fill`, made by it when first
// needed; 4 when video memory or the handle table is exhausted.
DDIRESULT NewSurface(int32_t width, int32_t height, int32_t placement, HDDISURFACE* out,
                     std::function<void(uint16_t*)> fill = nullptr) {
    const bool video = placement == DDI_VIDEO_MEMORY;
    // Worked out in 64 bits so that a large size cannot wrap round and seem to fit. Any placement
    // other than DDI_VIDEO_MEMORY skips this test.
    if (video && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 2u > VideoMemoryFree()) {
        return DDIERR_OUTOFMEMORY;
    }
    const HDDISURFACE handle =
        Lib().surfaces.Add(fill ? std::make_unique<CSurface>(width, height, video, std::move(fill))
                                : std::make_unique<CSurface>(width, height, video));
    if (handle == 0) return DDIERR_OUTOFMEMORY;
    *out = handle;
    return DDI_OK;
}

bool IsDeviceSurface(HDDISURFACE handle) {
    return handle != 0 && (handle == Lib().backBuffer || handle == Lib().primary);
}

// The function given to platform::SetMouseSink. Events that come before a callback is set, or
// after the device is released, are dropped here.
void ForwardMouse(int kind, int a, int b) {
    Library& l = Lib();
    if (!l.mouse || !l.mouseCallback) return;
    DDIMOUSEEVENT event{kind, l.mouseUser, a, b};
    l.mouseCallback(&event);
}

// Holds the backend's audio lock for a scope. The backend was given the mixer's address by
// OpenAudio, so calls that change the mixer or read its playing state are made inside such a
// scope.
class AudioLock {
public:
    AudioLock() { Backend().LockAudio(); }
    ~AudioLock() { Backend().UnlockAudio(); }
};

// Sets the display mode, then makes sure a back buffer and a primary surface of that size exist.
// Both go into system memory, so they take nothing from the video-memory budget.
DDIRESULT SetupDevice(int32_t width, int32_t height, bool fullScreen, HDDIDEVICE device) {
    Library& l = Lib();
    if (device != kDevice || width <= 0 || height <= 0 || width > 8192 || height > 8192) return DDIERR_DISPLAY;
    if (!Backend().SetupDisplay(width, height, fullScreen)) return DDIERR_DISPLAY;
    CSurface* back = Surface(l.backBuffer);
    // Setting the same size again, for instance to switch between window and full screen, keeps
    // both surfaces, their handles and the back buffer's pixels.
    if (back && back->Width() == width && back->Height() == height) return DDI_OK;
    l.surfaces.Remove(l.backBuffer);
    l.surfaces.Remove(l.primary);
    // Cleared before the new ones are made: if that fails, the getters report DDIERR_DISPLAY
    // instead of handing out removed handles.
    l.backBuffer = l.primary = 0;
    HDDISURFACE back2 = 0, primary = 0;
    if (NewSurface(width, height, DDI_SYSTEM_MEMORY, &back2) != DDI_OK) return DDIERR_OUTOFMEMORY;
    // Nothing is drawn into or read from the primary surface as a rule: its black is made only if it is.
    if (NewSurface(width, height, DDI_SYSTEM_MEMORY, &primary,
                   [n = static_cast<size_t>(width) * static_cast<size_t>(height)](uint16_t* pixels) {
                       std::fill_n(pixels, n, uint16_t{0});
                   }) != DDI_OK) {
        // The new back buffer is not recorded in l yet, so nothing else would remove it.
        l.surfaces.Remove(back2);
        return DDIERR_OUTOFMEMORY;
    }
    l.backBuffer = back2;
    l.primary = primary;
    return DDI_OK;
}

}  // namespace

// ---- Library ---------------------------------------------------------------------------------------

void DDI_Configure(const DDISETTINGS& settings) { Settings() = settings; }

// The window is stored after the shut-down, which resets the whole Library and would wipe it.
void DXI_Initialise(HINSTANCE instance, HWND window) {
    DDI_ShutDown();
    Lib().window = window;
}

// The order matters: mouse events stop first, then audio is closed before the mixer it was given
// is destroyed, and the backend goes after the surfaces. It tests l.backend instead of calling
// Backend(), so shutting down an unused library creates nothing.
void DDI_ShutDown() {
    Library& l = Lib();
    platform::SetMouseSink(nullptr);
    if (l.backend) {
        l.backend->SetRelativeMouse(false);
        l.backend->CloseAudio();
    }
    l.mixer.reset();
    l.surfaces.Clear();
    l.backend.reset();
    l = Library{};
}

// ---- Display device --------------------------------------------------------------------------------

DDIRESULT DDI_EnumerateDevices() { return DDI_OK; }

HDDIDEVICE DDI_GetDevice(int32_t index) { return index == 0 ? kDevice : 0; }

DDIRESULT DDIDevice_SetupFullScreen(int32_t width, int32_t height, int32_t bitsPerPixel, HDDIDEVICE device) {
    if (bitsPerPixel != 16) return DDIERR_DISPLAY;
    return SetupDevice(width, height, true, device);
}

DDIRESULT DDIDevice_SetupWindowed(const int32_t* originAndSize, const int32_t* size, int32_t backBuffers,
                                  HDDIDEVICE device) {
    if (!size) return DDIERR_DISPLAY;
    return SetupDevice(size[0], size[1], false, device);
}

DDIRESULT DDIDevice_GetPrimarySurface(HDDISURFACE* surface, HDDIDEVICE device) {
    // A bad argument gives 0; a device that has not been set up gives DDIERR_DISPLAY.
    // DDIDevice_GetBackBuffer follows the same rule.
    if (!surface || device != kDevice) return 0;
    if (!Lib().primary) return DDIERR_DISPLAY;
    *surface = Lib().primary;
    return DDI_OK;
}

DDIRESULT DDIDevice_GetBackBuffer(HDDISURFACE* surface, HDDIDEVICE device) {
    if (!surface || device != kDevice) return 0;
    if (!Lib().backBuffer) return DDIERR_DISPLAY;
    *surface = Lib().backBuffer;
    return DDI_OK;
}

uint32_t DDIDevice_GetAvailableVidMem(HDDIDEVICE device) { return device == kDevice ? VideoMemoryFree() : 0; }

// Ends a frame: looks for a device reset, writes the pictures asked for, then presents the back
// buffer. The pictures come before the lost branch, because restoring there would make a lost
// surface look like a valid black one.
DDIRESULT DDIDevice_Flip(HDDIDEVICE device, int32_t wait) {
    Library& l = Lib();
    if (device != kDevice) return 0;
    CheckReset();
    CSurface* back = Surface(l.backBuffer);
    if (!back) return DDIERR_DISPLAY;
    ddi::CBackend& backend = Backend();
    // Set again at each flip, so that pointer capture follows what the platform wants from frame
    // to frame.
    backend.SetRelativeMouse(Settings().capturePointer && l.mouse && platform::WantsPointer());
    // Pictures asked for this frame; a lost back buffer has nothing to show and gives the error line.
    const int64_t frame = platform::FrameNumber();
    // Several flips within one frame number write its pictures once, at the first flip. The number
    // is recorded even when a write failed, so there is no second try.
    if (frame != l.lastShotFrame) {
        for (const DDISHOT& shot : Settings().shots) {
            if (shot.frame == frame && !ddi::CShotWriter::Write(*back, shot.path)) {
                control::ReportOutputFailure("--shot " + std::to_string(frame) + ":" + shot.path +
                                             ": cannot write the picture");
            }
        }
        l.lastShotFrame = frame;
    }
    if (back->Lost()) {
        // Shows black and brings the back buffer back cleared, so that every screen draws again
        // from the next frame on, also those that never restore it themselves.
        backend.Present(*back);
        back->Restore();
        // Reported although the back buffer is already back, because the other surfaces stay lost
        // until each is restored.
        return DDIERR_SURFACELOST;
    }
    // Without a showFrame hook each frame is shown. When the hook returns false only the
    // presenting is skipped and the flip still succeeds; a lost back buffer is presented above
    // without asking it.
    if (Settings().showFrame == nullptr || Settings().showFrame()) backend.Present(*back);
    return DDI_OK;
}

// ---- Surfaces --------------------------------------------------------------------------------------

DDIRESULT DDISurface_LoadBitmap(const char* name, int32_t placement, HDDIDEVICE device, HDDISURFACE* surface) {
    if (!surface) return 0;
    *surface = 0;
    if (!name || device != kDevice) return 0;
    const res::Resource* resource = res::Find(res::Kind::Bitmap, name);
    if (!resource) return 0;
    // Checked whole now; the pixels are decoded when first drawn or read (resource data stays put).
    auto layout = std::make_shared<ddi::CBmpDecoder::Layout>();
    std::string error;
    // Damage has to be found here, where it can still be reported: the fill that decodes later
    // returns nothing.
    if (!ddi::CBmpDecoder::Read(resource->data, resource->size, *layout, error)) {
        std::fprintf(stderr, "bitmap %s: %s\n", name, error.c_str());
        return 0;
    }
    HDDISURFACE handle = 0;
    // The lambda shares ownership of the layout, which therefore lives until the pixels are made
    // or the surface drops its fill.
    const DDIRESULT result = NewSurface(layout->width, layout->height, placement, &handle,
                                        [layout](uint16_t* pixels) { ddi::CBmpDecoder::DecodeInto(*layout, pixels); });
    if (result != DDI_OK) return result;
    *surface = handle;
    return DDI_OK;
}

DDIRESULT DDISurface_CreateSurface(int32_t width, int32_t height, int32_t placement, HDDIDEVICE device,
                                   HDDISURFACE* surface) {
    if (!surface) return 0;
    *surface = 0;
    // The largest size allowed, 16384 x 16384, takes 536870912 bytes, which still fits the 32-bit
    // sum in CSurface::VideoBytes.
    if (device != kDevice || width <= 0 || height <= 0 || width > 16384 || height > 16384) return 0;
    return NewSurface(width, height, placement, surface);
}

DDIRESULT DDISurface_Release(HDDISURFACE* surface) {
    if (!surface || !Surface(*surface)) return 0;
    // The back buffer and the primary surface belong to the device and stay until shut-down.
    if (!IsDeviceSurface(*surface)) {
        // Forget needs the surface itself, so it has to come before Remove. Cached copies know
        // their owner only by address, which a later surface could be given again.
        Lib().blitter.Forget(*Surface(*surface));
        Lib().surfaces.Remove(*surface);
    }
    *surface = 0;
    return DDI_OK;
}

DDIRESULT DDISurface_RestoreSurface(HDDISURFACE surface) {
    CSurface* s = Surface(surface);
    if (!s) return 0;
    // Does nothing to a surface that is not lost, so its pixels survive a needless call.
    s->Restore();
    return DDI_OK;
}

uint32_t DDISurface_GetWidth(HDDISURFACE surface) {
    const CSurface* s = Surface(surface);
    return s ? static_cast<uint32_t>(s->Width()) : 0;
}

uint32_t DDISurface_GetHeight(HDDISURFACE surface) {
    const CSurface* s = Surface(surface);
    return s ? static_cast<uint32_t>(s->Height()) : 0;
}

DDIRESULT DDISurface_SetColourKey(uint32_t colour, HDDISURFACE surface) {
    CSurface* s = Surface(surface);
    if (!s) return 0;
    // Only the low 16 bits count: 0x12345 sets the key 0x2345.
    s->SetKey(static_cast<uint16_t>(colour));
    return DDI_OK;
}

DDIRESULT DDISurface_RemoveColourKey(HDDISURFACE surface) {
    CSurface* s = Surface(surface);
    if (!s) return 0;
    s->RemoveKey();
    return DDI_OK;
}

DDIRESULT DDISurface_Blit(int32_t x, int32_t y, const RECT* sourceRect, HDDISURFACE destination, HDDISURFACE source) {
    CSurface* d = Surface(destination);
    CSurface* s = Surface(source);
    if (!d || !s) return 0;
    // A reset marks surfaces lost in place, so d and s stay valid. It has to be checked before the
    // Lost test, or this blit would miss a loss the device has just reported.
    CheckReset();
    if (d->Lost() || s->Lost()) return DDIERR_SURFACELOST;
    ddi::CBlitter::Blit(*d, x, y, *s, sourceRect);
    return DDI_OK;
}

DDIRESULT DDISurface_StretchBlit(const RECT* destRect, const RECT* sourceRect, HDDISURFACE destination,
                                 HDDISURFACE source) {
    CSurface* d = Surface(destination);
    CSurface* s = Surface(source);
    if (!d || !s) return 0;
    CheckReset();
    if (d->Lost() || s->Lost()) return DDIERR_SURFACELOST;
    // A null destRect stands for the whole destination; a null sourceRect is passed on as it is.
    const RECT whole{0, 0, d->Width(), d->Height()};
    Lib().blitter.StretchBlit(*d, destRect ? *destRect : whole, *s, sourceRect);
    return DDI_OK;
}

DDIRESULT DDISurface_ColourBlit(uint32_t colour, const RECT* destRect, HDDISURFACE surface) {
    CSurface* s = Surface(surface);
    if (!s) return 0;
    CheckReset();
    if (s->Lost()) return DDIERR_SURFACELOST;
    ddi::CBlitter::Fill(*s, static_cast<uint16_t>(colour), destRect);
    return DDI_OK;
}

// ---- Input -----------------------------------------------------------------------------------------

DDIRESULT IDI_Initialise() {
    // The two CreateDevice calls refuse to work until this is set.
    Lib().input = true;
    return DDI_OK;
}

DDIRESULT IDIKeyboard_CreateDevice(HIDIKEYBOARD* keyboard) {
    if (!keyboard) return 0;
    *keyboard = 0;
    if (!Lib().input) return 0;
    Lib().keyboard = true;
    *keyboard = kKeyboard;
    return DDI_OK;
}

DDIRESULT IDIMouse_CreateDevice(HIDIMOUSE* mouse) {
    if (!mouse) return 0;
    *mouse = 0;
    if (!Lib().input) return 0;
    Lib().mouse = true;
    // Events flow from here on, but ForwardMouse drops them until IDIMouse_SetCallBack gives a
    // callback.
    platform::SetMouseSink(&ForwardMouse);
    Backend().SetRelativeMouse(Settings().capturePointer && platform::WantsPointer());
    *mouse = kMouse;
    return DDI_OK;
}

int32_t IDIKeyboard_IsPressed(uint8_t key, HIDIKEYBOARD keyboard) {
    if (keyboard != kKeyboard || !Lib().keyboard) return 0;
    return platform::IsScanCodeDown(key) ? 1 : 0;
}

DDIRESULT IDIMouse_SetCallBack(IDIMOUSECALLBACK callback, void* user, HIDIMOUSE mouse) {
    if (mouse != kMouse || !Lib().mouse) return 0;
    // A null callback is accepted and stops the forwarding while the device stays open.
    Lib().mouseCallback = callback;
    Lib().mouseUser = user;
    return DDI_OK;
}

DDIRESULT IDIMouse_ReleaseDevice(HIDIMOUSE* mouse) {
    if (!mouse || *mouse != kMouse || !Lib().mouse) return 0;
    Library& l = Lib();
    l.mouse = false;
    // Callback and user pointer are cleared so that a device created later does not call into what
    // the previous user left behind.
    l.mouseCallback = nullptr;
    l.mouseUser = nullptr;
    platform::SetMouseSink(nullptr);
    Backend().SetRelativeMouse(false);
    *mouse = 0;
    return DDI_OK;
}

DDIRESULT IDIKeyboard_ReleaseDevice(HIDIKEYBOARD* keyboard) {
    if (!keyboard || *keyboard != kKeyboard || !Lib().keyboard) return 0;
    Lib().keyboard = false;
    *keyboard = 0;
    return DDI_OK;
}

void IDI_Release() {
    Library& l = Lib();
    if (l.mouse) {
        // The caller's handle variable is out of reach here, so a local one is released. The
        // caller's keeps its old value, but mouse calls refuse it while l.mouse is false.
        HIDIMOUSE mouse = kMouse;
        IDIMouse_ReleaseDevice(&mouse);
    }
    l.keyboard = false;
    l.input = false;
}

// ---- Sound -----------------------------------------------------------------------------------------

DDIRESULT SDI_Initialise(int32_t flags) {
    Library& l = Lib();
    // A second call keeps the running mixer and the sounds loaded into it.
    if (l.mixer) return DDI_OK;
    auto mixer = std::make_unique<ddi::CMixer>(ddi::CBackend::kAudioRate);
    // Without a device nothing mixes: copies, once started, stay busy.
    if (!Backend().OpenAudio(mixer.get()) && !Settings().soundRequired) return 0;
    // Stored only after the start is accepted; until then the other sound calls find no mixer and
    // return 0. With soundRequired set, a failed OpenAudio still gets here, so sounds can be
    // loaded and asked for without a device. Moving the pointer leaves the mixer at the address
    // the backend was given.
    l.mixer = std::move(mixer);
    return DDI_OK;
}

DDIRESULT SDI_LoadWav(const char* name, int32_t copies, HSDISOUND* sound) {
    if (!sound) return 0;
    *sound = 0;
    Library& l = Lib();
    if (!l.mixer || !name) return 0;
    const res::Resource* resource = res::Find(res::Kind::Wave, name);
    if (!resource) return 0;
    // Checked whole now; the samples are made when the sound first plays (resource data stays put).
    ddi::CWaveDecoder::Layout layout;
    std::string error;
    if (!ddi::CWaveDecoder::Read(resource->data, resource->size, layout, error)) {
        std::fprintf(stderr, "wave %s: %s\n", name, error.c_str());
        return 0;
    }
    // Taken only now, so that finding and checking the file does not hold up the audio.
    AudioLock lock;
    *sound = l.mixer->Load(
        layout.rate, [layout] { return ddi::CWaveDecoder::Samples(layout); }, name, copies);
    return *sound ? DDI_OK : DDIERR_OUTOFMEMORY;
}

DDIRESULT SDI_Play(HSDISOUND sound, int32_t loop) {
    Library& l = Lib();
    if (!l.mixer || !l.mixer->Valid(sound)) return 0;
    std::string name;
    {
        AudioLock lock;
        // Only the value 1 loops; any other number, 2 or -1 for instance, plays the sound once.
        l.mixer->Play(sound, loop == 1);
        // Copied while locked, so that the trace call below can run after the lock is released.
        name = l.mixer->Name(sound);
    }
    // Traced whether or not a copy was free: copies free up on the sound device's own clock, which
    // differs between a live run and its replay; the game's asking does not.
    if (Settings().trace) Settings().trace("\"ev\":\"sound\",\"name\":" + control::JsonString(name));
    return DDI_OK;
}

DDIRESULT SDI_Stop(HSDISOUND sound) {
    Library& l = Lib();
    if (!l.mixer || !l.mixer->Valid(sound)) return 0;
    AudioLock lock;
    l.mixer->Stop(sound);
    return DDI_OK;
}

DDIRESULT SDI_ReleaseSound(HSDISOUND* sound) {
    Library& l = Lib();
    if (!sound || !l.mixer || !l.mixer->Valid(*sound)) return 0;
    {
        AudioLock lock;
        l.mixer->Release(*sound);
    }
    *sound = 0;
    return DDI_OK;
}

// ---- Extensions ------------------------------------------------------------------------------------

const uint16_t* DDIExt_GetPixels(HDDISURFACE surface, int32_t* pitch) {
    // The const pointer picks the Pixels that does not count as a change, so reading here keeps
    // the stamp and what is cached under it. The memory belongs to the surface and is gone once
    // that is lost or released.
    const CSurface* s = Surface(surface);
    if (!s || s->Lost()) return nullptr;
    if (pitch) *pitch = s->Pitch();
    return s->Pixels();
}

void DDIExt_MarkLost(HDDISURFACE surface) {
    // Handle 0 means all surfaces, back buffer and primary included, with the same effect as a
    // device reset in CheckReset.
    if (surface == 0) {
        Lib().surfaces.ForEach([](CSurface& s) { s.MarkLost(); });
        Lib().blitter.ForgetAll();
    } else if (CSurface* s = Surface(surface)) {
        s->MarkLost();
        Lib().blitter.Forget(*s);
    }
}

// Surfaces already made are kept even when they exceed the new budget; only new ones in video
// memory are refused.
void DDIExt_SetVidMemBudget(uint32_t bytes) { Lib().budget = bytes; }

// Replaces the whole blitter, so the copies kept so far and their counts go with the old one.
void DDIExt_SetScaledCopyCapacity(uint32_t bytes) { Lib().blitter = ddi::CBlitter(bytes); }

DDISCALEDCOPYCOUNTS DDIExt_ScaledCopyCounts() {
    const ddi::CScaledCopyCache& cache = Lib().blitter.Cache();
    const ddi::CScaledCopyCache::Counters& c = cache.Count();
    return {c.hits, c.misses, c.made, c.evicted, cache.Bytes()};
}

int32_t DDIExt_LiveSurfaceCount() {
    const Library& l = Lib();
    // The device's own two surfaces are taken off, which leaves those made through LoadBitmap and
    // CreateSurface, lost ones included.
    return l.surfaces.LiveCount() - (l.backBuffer ? 1 : 0) - (l.primary ? 1 : 0);
}

int32_t DDIExt_PlayingCopies(HSDISOUND sound) {
    Library& l = Lib();
    if (!l.mixer) return 0;
    AudioLock lock;
    return l.mixer->PlayingCopies(sound);
}

int64_t DDIExt_StartCount() {
    Library& l = Lib();
    if (!l.mixer) return 0;
    AudioLock lock;
    return l.mixer->StartCount();
}

int32_t DDIExt_MixForTest(int16_t* out, int32_t frames) {
    Library& l = Lib();
    // l.headless is null while a live backend runs, so mixing by hand works only with the
    // in-memory one.
    if (!l.mixer || !l.headless || !out) return 0;
    return l.headless->MixForTest(out, frames);
}

// Tests the mixer first, so that asking for the rate before sound is started does not create a
// backend.
int32_t DDIExt_AudioRate() { return Lib().mixer ? Backend().AudioRate() : 0; }
