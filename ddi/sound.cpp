// Sound: the mixer behind the device, each call on the mixer under the device's lock.
#include "ddi/sound.h"

#include <cstdio>
#include <memory>
#include <string>

#include "ddi/core/wave_decoder.h"
#include "ddi/library_state.h"
#include "control/trace.h"
#include "platform/platform.h"
#include "res/resources.h"

using ddi::AudioLock;
using ddi::Lib;
using ddi::Settings;

DDIRESULT SDI_Initialise(int32_t flags) {
    ddi::LibraryState& l = Lib();
    if (l.mixer) return DDI_OK;
    auto mixer = std::make_unique<ddi::CMixer>(ddi::CBackend::kAudioRate);
    // Without a device nothing mixes: copies, once started, stay busy.
    if (!ddi::Backend().OpenAudio(mixer.get()) && !Settings().soundRequired) return 0;
    l.mixer = std::move(mixer);
    return DDI_OK;
}

DDIRESULT SDI_LoadWav(const char* name, int32_t copies, HSDISOUND* sound) {
    if (!sound) return 0;
    *sound = 0;
    ddi::LibraryState& l = Lib();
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
    AudioLock lock;
    *sound = l.mixer->Load(
        layout.rate, [layout] { return ddi::CWaveDecoder::Samples(layout); }, name, copies);
    return *sound ? DDI_OK : DDIERR_OUTOFMEMORY;
}

DDIRESULT SDI_Play(HSDISOUND sound, int32_t loop) {
    ddi::LibraryState& l = Lib();
    if (!l.mixer || !l.mixer->Valid(sound)) return 0;
    std::string name;
    {
        AudioLock lock;
        l.mixer->Play(sound, loop == 1);
        name = l.mixer->Name(sound);
    }
    // Traced whether or not a copy was free: copies free up on the sound device's own clock, which
    // differs between a live run and its replay; the game's asking does not.
    if (Settings().trace) Settings().trace("\"ev\":\"sound\",\"name\":" + control::JsonString(name));
    return DDI_OK;
}

DDIRESULT SDI_Stop(HSDISOUND sound) {
    ddi::LibraryState& l = Lib();
    if (!l.mixer || !l.mixer->Valid(sound)) return 0;
    AudioLock lock;
    l.mixer->Stop(sound);
    return DDI_OK;
}

DDIRESULT SDI_ReleaseSound(HSDISOUND* sound) {
    ddi::LibraryState& l = Lib();
    if (!sound || !l.mixer || !l.mixer->Valid(*sound)) return 0;
    {
        AudioLock lock;
        l.mixer->Release(*sound);
    }
    *sound = 0;
    return DDI_OK;
}
