#pragma once
// Shared set-up of the GL layer's tests: fresh caps and a fresh fake driver per test, and
// command-line switches scoped to one test.
#include <gtest/gtest.h>

#include "core/config/CommandLine.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/FakeGLDriver.h"

class FakeGLTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGraphicsCaps();
        driver = &ResetFakeGLDriver();
    }
    void TearDown() override
    {
        static const char* const kNone[] = {"gles_tests"};
        ParseCommandLine(1, kNone);
        ResetGraphicsCaps();
    }
    // The arguments must outlive the test (the command line keeps the pointers).
    static void SetSwitch(const char* const* arguments, int count) { ParseCommandLine(count, arguments); }

    FakeGLDriver* driver = nullptr;
};
