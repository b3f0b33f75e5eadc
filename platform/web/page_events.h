// The page's event queue, as web/page.js writes it and the browser host reads it: the kinds of
// event and the record one event is taken into. Defined here alone: the web build turns this header
// into the page's page_events.js (web/page_events.cmake reads the enum's lines and the layout's
// constants), and page.js names kinds and offsets only through it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// What a, b and the name hold for each kind.
enum class PageEventKind : int32_t {
    Move = 1,        // a = dx, b = dy
    Button = 2,      // a = 0 left / 1 right, b = 1 down / 0 up
    Key = 3,         // a = 1 down / 0 up, name = the key's script name
    Focus = 4,       // a = 1 gained / 0 lost
    Close = 5,       // the page goes away
    PadAxis = 6,     // a = the pad, b = the value, name = the axis
    PadButton = 7,   // a = the pad, b = 1 down / 0 up, name = the button
    PadRemoved = 8,  // a = the pad
    PadAdded = 9,    // a = the pad, name = its name
};

// One event as the page writes it into the program's memory: three int32 words, then the name as
// UTF-8 with its 0 byte.
constexpr int32_t kPageEventBytes = 128;
constexpr int32_t kPageEventKindOffset = 0;
constexpr int32_t kPageEventAOffset = 4;
constexpr int32_t kPageEventBOffset = 8;
constexpr int32_t kPageEventNameOffset = 12;
constexpr int32_t kPageEventNameBytes = 116;

struct PageEvent {
    PageEventKind kind;
    int32_t a;
    int32_t b;
    char name[kPageEventNameBytes];
};

static_assert(sizeof(PageEvent) == kPageEventBytes);
static_assert(offsetof(PageEvent, kind) == kPageEventKindOffset);
static_assert(offsetof(PageEvent, a) == kPageEventAOffset);
static_assert(offsetof(PageEvent, b) == kPageEventBOffset);
static_assert(offsetof(PageEvent, name) == kPageEventNameOffset);

}  // namespace platform
