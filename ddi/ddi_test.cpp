// Tests' and benchmarks' access to the library's state.
#include "ddi/ddi_test.h"

#include "ddi/library_state.h"

using ddi::AudioLock;
using ddi::CSurface;
using ddi::Lib;
using ddi::Surface;

const uint16_t* DDIExt_GetPixels(HDDISURFACE surface, int32_t* pitch) {
    // The const pointer selects the read-only Pixels(), so looking at a surface leaves its stamp
    // alone; the writable one would count as a change and make DDIDevice_PictureKept false for the
    // back buffer.
    const CSurface* s = Surface(surface);
    if (!s || s->Lost()) return nullptr;
    if (pitch) *pitch = s->Pitch();
    return s->Pixels();
}

void DDIExt_MarkLost(HDDISURFACE surface) {
    // 0 can stand for every surface because the handle table adds 1 to the slot index and so never
    // gives out 0.
    if (surface == 0) {
        Lib().surfaces.ForEach([](CSurface& s) { s.MarkLost(); });
        Lib().blitter.ForgetAll();
    } else if (CSurface* s = Surface(surface)) {
        s->MarkLost();
        Lib().blitter.Forget(*s);
    }
}

void DDIExt_SetVidMemBudget(uint32_t bytes) { Lib().budget = bytes; }

void DDIExt_SetScaledCopyCapacity(uint32_t bytes) { Lib().blitter.SetCacheCapacity(bytes); }

DDISCALEDCOPYCOUNTS DDIExt_ScaledCopyCounts() {
    const ddi::CScaledCopyCache& cache = Lib().blitter.Cache();
    const ddi::CScaledCopyCache::Counters& c = cache.Count();
    return {c.hits, c.misses, c.made, c.evicted, cache.Bytes()};
}

int32_t DDIExt_LiveSurfaceCount() {
    const ddi::LibraryState& l = Lib();
    // The back buffer and primary surface sit in the same table, so each is taken off once set up:
    // 5 live with both gives 3.
    return l.surfaces.LiveCount() - (l.backBuffer ? 1 : 0) - (l.primary ? 1 : 0);
}

int32_t DDIExt_PlayingCopies(HSDISOUND sound) {
    ddi::LibraryState& l = Lib();
    if (!l.mixer) return 0;
    AudioLock lock;
    return l.mixer->PlayingCopies(sound);
}

int64_t DDIExt_StartCount() {
    ddi::LibraryState& l = Lib();
    if (!l.mixer) return 0;
    AudioLock lock;
    return l.mixer->StartCount();
}

int32_t DDIExt_MixForTest(int16_t* out, int32_t frames) {
    ddi::LibraryState& l = Lib();
    // A null out is refused here, since the headless backend would mix into its scratch buffer and
    // still use up the frames.
    if (!l.mixer || !l.headless || !out) return 0;
    return l.headless->MixForTest(out, frames);
}

int32_t DDIExt_AudioRate() { return Lib().mixer ? ddi::Backend().AudioRate() : 0; }
