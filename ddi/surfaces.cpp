// Surfaces: loading, making and releasing them, their key, and the blits.
#include "ddi/surfaces.h"

#include <cstdio>
#include <memory>
#include <string>

#include "ddi/core/bmp_decoder.h"
#include "ddi/library_state.h"
#include "res/resources.h"

using ddi::CSurface;
using ddi::kDevice;
using ddi::Lib;
using ddi::Surface;

namespace ddi {

// Adds up the bytes of the surfaces now in the table at each call, so there is no running total to
// keep in step when surfaces come and go.
uint32_t VideoMemoryFree() {
    uint32_t used = 0;
    Lib().surfaces.ForEach([&](const CSurface& s) { used += s.VideoBytes(); });
    // The subtraction is unsigned: with more in use than the budget it would wrap to a huge
    // number, so that case gives 0.
    return Lib().budget > used ? Lib().budget - used : 0;
}

// Shared by loading and creating. A fill, when given, is handed to the surface and is not run
// here. *out is written only on success, so callers set their own handle to 0 first. A placement
// other than DDI_VIDEO_MEMORY skips the budget test.
DDIRESULT NewSurface(int32_t width, int32_t height, int32_t placement, HDDISURFACE* out,
                     std::function<void(uint16_t*)> fill) {
    const bool video = placement == DDI_VIDEO_MEMORY;
    // Two bytes a pixel: 640 x 480 needs 614400. The product is taken in 64 bits so that a large
    // picture cannot wrap to a small number and pass. A surface that exactly fills what is left is
    // accepted.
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

}  // namespace ddi

namespace {

// The test for 0 comes first so that a 0 handle does not count as a device surface while
// backBuffer or primary is itself 0.
bool IsDeviceSurface(HDDISURFACE handle) {
    return handle != 0 && (handle == Lib().backBuffer || handle == Lib().primary);
}

}  // namespace

DDIRESULT DDISurface_LoadBitmap(const char* name, int32_t placement, HDDIDEVICE device, HDDISURFACE* surface) {
    // The handle is zeroed before the other checks, so each later return leaves the caller with 0
    // rather than an old value.
    if (!surface) return 0;
    *surface = 0;
    if (!name || device != kDevice) return 0;
    const res::Resource* resource = res::Find(res::Kind::Bitmap, name);
    if (!resource) return 0;
    // Checked whole now; the pixels are decoded when first drawn or read (resource data stays put).
    auto layout = std::make_shared<ddi::CBmpDecoder::Layout>();
    std::string error;
    if (!ddi::CBmpDecoder::Read(resource->data, resource->size, *layout, error)) {
        std::fprintf(stderr, "bitmap %s: %s\n", name, error.c_str());
        return 0;
    }
    HDDISURFACE handle = 0;
    // The lambda shares ownership of the layout, because the surface may call it long after this
    // function has returned. The caller's handle is set only once the surface exists.
    const DDIRESULT result =
        ddi::NewSurface(layout->width, layout->height, placement, &handle,
                        [layout](uint16_t* pixels) { ddi::CBmpDecoder::DecodeInto(*layout, pixels); });
    if (result != DDI_OK) return result;
    *surface = handle;
    return DDI_OK;
}

DDIRESULT DDISurface_CreateSurface(int32_t width, int32_t height, int32_t placement, HDDIDEVICE device,
                                   HDDISURFACE* surface) {
    if (!surface) return 0;
    *surface = 0;
    // The limits are checked before the size is used. At the largest, 16384 x 16384 takes
    // 536870912 bytes, which still fits the 32-bit counts of VideoMemoryFree.
    if (device != kDevice || width <= 0 || height <= 0 || width > 16384 || height > 16384) return 0;
    // Non-zero only when the surface was made: the game takes any other value for success.
    return ddi::NewSurface(width, height, placement, surface) == DDI_OK ? DDI_OK : 0;
}

DDIRESULT DDISurface_Release(HDDISURFACE* surface) {
    if (!surface || !Surface(*surface)) return 0;
    // The back buffer and the primary surface belong to the device and stay until shut-down.
    if (!IsDeviceSurface(*surface)) {
        // The blitter must drop what it holds about the surface while the surface still exists;
        // after Remove the reference would no longer be valid.
        Lib().blitter.Forget(*Surface(*surface));
        Lib().surfaces.Remove(*surface);
    }
    *surface = 0;
    return DDI_OK;
}

DDIRESULT DDISurface_RestoreSurface(HDDISURFACE surface) {
    CSurface* s = Surface(surface);
    if (!s) return 0;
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

// Only the low 16 bits of the colour are kept, to match the RGB565 pixels: 0x12345 becomes 0x2345.
DDIRESULT DDISurface_SetColourKey(uint32_t colour, HDDISURFACE surface) {
    CSurface* s = Surface(surface);
    if (!s) return 0;
    s->SetKey(static_cast<uint16_t>(colour));
    return DDI_OK;
}

DDIRESULT DDISurface_RemoveColourKey(HDDISURFACE surface) {
    CSurface* s = Surface(surface);
    if (!s) return 0;
    s->RemoveKey();
    return DDI_OK;
}

// Both handles are resolved before anything else happens. CheckReset then runs ahead of the Lost
// tests, so that a loss it brings about is reported by this call and not by the next one.
DDIRESULT DDISurface_Blit(int32_t x, int32_t y, const RECT* sourceRect, HDDISURFACE destination, HDDISURFACE source) {
    CSurface* d = Surface(destination);
    CSurface* s = Surface(source);
    if (!d || !s) return 0;
    ddi::CheckReset();
    if (d->Lost() || s->Lost()) return DDIERR_SURFACELOST;
    // With drawing off, bad handles and lost surfaces have already been reported, so the caller
    // takes the same path as in a run that draws.
    if (!ddi::Settings().draw) return DDI_OK;
    ddi::CBlitter::Blit(*d, x, y, *s, sourceRect);
    return DDI_OK;
}

DDIRESULT DDISurface_StretchBlit(const RECT* destRect, const RECT* sourceRect, HDDISURFACE destination,
                                 HDDISURFACE source) {
    CSurface* d = Surface(destination);
    CSurface* s = Surface(source);
    if (!d || !s) return 0;
    ddi::CheckReset();
    if (d->Lost() || s->Lost()) return DDIERR_SURFACELOST;
    if (!ddi::Settings().draw) return DDI_OK;
    // Only a missing destination rectangle is filled in here; a null sourceRect goes on to the
    // blitter as it is.
    const RECT whole{0, 0, d->Width(), d->Height()};
    // Unlike Blit and Fill, this goes through the library's one blitter object, the same one
    // DDISurface_Release tells to forget a surface.
    Lib().blitter.StretchBlit(*d, destRect ? *destRect : whole, *s, sourceRect);
    return DDI_OK;
}

// The colour is cut to 16 bits as in DDISurface_SetColourKey, and the order of checks is that of
// the blits: handle, reset, loss, then whether to draw.
DDIRESULT DDISurface_ColourBlit(uint32_t colour, const RECT* destRect, HDDISURFACE surface) {
    CSurface* s = Surface(surface);
    if (!s) return 0;
    ddi::CheckReset();
    if (s->Lost()) return DDIERR_SURFACELOST;
    if (!ddi::Settings().draw) return DDI_OK;
    ddi::CBlitter::Fill(*s, static_cast<uint16_t>(colour), destRect);
    return DDI_OK;
}
