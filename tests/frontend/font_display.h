// A headless display with the game's font loaded, for the screens that write text.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sprite/bitmap_font.h"
#include "tests/support/headless_display.h"

class FontDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_display = std::make_unique<CHeadlessDisplay>();
        g_font.Init(g_device);
        ASSERT_EQ(g_font.Load("Font"), 1);
        ASSERT_EQ(g_font.GetCellWidth(), 16);
    }

    void TearDown() override {
        g_font.Release();
        m_display.reset();
    }

    std::unique_ptr<CHeadlessDisplay> m_display;
};
