// What every call of the media library shares: its result codes and its handles. Every result is a
// 32-bit code: 1 success, 4 out of memory, 20 display problem, 21 surface lost; 0 for a bad
// argument. A handle that is 0 or already released makes every call return 0 and change nothing.
#pragma once

#include <cstdint>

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
