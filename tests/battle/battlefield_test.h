// Shared set-up of the battlefield tests: one headless display for the whole run, the four
// program-wide managers and the font loaded on it once, and a fixture that leaves the managers
// empty, the scores at 0 and the generator seeded before and after every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/managers.h"
#include "common/globals.h"
#include "tests/support/surface_pixels.h"

// Non-zero pixels of the back buffer in [x0, x1) x [y0, y1), clipped to the screen.
int32_t CountLit(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void ClearBackBuffer();

// Checks that `draw` puts the picture `name` (size x size) centred on (x, y) and nothing else: the
// back buffer after it must equal the picture drawn plainly with its top-left corner there.
void ExpectDrawnCentred(const char* name, int32_t size, float x, float y, void (*draw)(float x, float y));

// Empties every manager: missiles and smoke cleared, blasts and small explosions run to their end.
void ResetBattlefield();

class BattlefieldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
