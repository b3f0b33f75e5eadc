// The media library's sound: wave sounds, each with a fixed number of copies that may sound at once,
// mixed into one device. Sounds are the executable's embedded WAVE resources, found by name without
// regard to case.
//
// Threads: every call here is made on the program's thread, never on the sound device's own (the
// audio thread). That thread runs nothing but the mixer's Mix (ddi/mixer.h), under the device's lock;
// each call below that touches the mixer takes the same lock around it.
#pragma once

#include <cstdint>

#include "ddi/types.h"

// Opens the sound device (in memory when headless): 1, also when it is open already. Without a
// device 0, and every later sound call is a silent no-op; but 1 when the settings require sound,
// and the sounds then load and play silently.
DDIRESULT SDI_Initialise(int32_t flags);
// Loads the named wave resource (8- or 16-bit mono PCM) with `copies` voices that may sound at once:
// 1, 4 when no handle is left; 0 without SDI_Initialise, for a missing sound and for a damaged one
// (named on stderr). On failure *sound is 0.
DDIRESULT SDI_LoadWav(const char* name, int32_t copies, HSDISOUND* sound);
// Starts a free copy from its beginning, looping if loop is 1 (with no free copy nothing sounds), and
// traces the request ("ev":"sound" with the sound's name) either way.
DDIRESULT SDI_Play(HSDISOUND sound, int32_t loop);
// Stops every copy of the sound (each fades out).
DDIRESULT SDI_Stop(HSDISOUND sound);
// Frees the sound and sets *sound to 0.
DDIRESULT SDI_ReleaseSound(HSDISOUND* sound);
