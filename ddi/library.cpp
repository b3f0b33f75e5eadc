// The library's state and set-up: settings, the window, the device made at its first use, and
// the shut-down.
#include "ddi/library.h"

#include "ddi/library_state.h"
#include "ddi/live_backend.h"
#include "platform/platform.h"

namespace ddi {

LibraryState& Lib() {
    static LibraryState library;
    return library;
}

DDISETTINGS& Settings() {
    static DDISETTINGS settings;
    return settings;
}

CBackend& Backend() {
    LibraryState& l = Lib();
    if (!l.backend) {
        if (!Settings().headless) l.backend = MakeLiveBackend(l.window, Settings());
        if (l.backend) {
            l.headless = nullptr;
        } else {
            auto headless = std::make_unique<CHeadlessBackend>(Settings().frameMs, Settings().frameTime);
            // Taken before the move: the object keeps its address while l.backend becomes its
            // owner, so this pointer is valid only as long as that backend.
            l.headless = headless.get();
            l.backend = std::move(headless);
        }
    }
    return *l.backend;
}

void CheckReset() {
    LibraryState& l = Lib();
    if (l.backend && l.backend->TakeDeviceReset()) {
        l.surfaces.ForEach([](CSurface& s) { s.MarkLost(); });
        l.blitter.ForgetAll();
    }
}

CSurface* Surface(HDDISURFACE handle) { return handle ? Lib().surfaces.Get(handle) : nullptr; }

}  // namespace ddi

void DDI_Configure(const DDISETTINGS& settings) { ddi::Settings() = settings; }

void DXI_Initialise(HINSTANCE instance, HWND window) {
    // Must come before the window is stored, since the shut-down replaces the whole state and
    // would wipe it.
    DDI_ShutDown();
    ddi::Lib().window = window;
}

void DDI_ShutDown() {
    ddi::LibraryState& l = ddi::Lib();
    platform::SetMouseSink(nullptr);
    if (l.backend) {
        l.backend->SetRelativeMouse(false);
        // Audio closes before the mixer goes, as the device's own mixing may still be using it.
        l.backend->CloseAudio();
    }
    l.mixer.reset();
    l.surfaces.Clear();
    l.backend.reset();
    // Puts handles, flags and a changed budget back to their defaults; the settings survive, being
    // a separate static.
    l = ddi::LibraryState{};
}
