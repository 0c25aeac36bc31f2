#pragma once
// A whole OpenGL ES device over the recording GL fakes, with the texture ID map it keeps its
// textures in.
#include <memory>

#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GLESTestSupport.h"
#include "gles/GfxDeviceGLES.h"

class FakeDeviceTest : public FakeGLTest
{
protected:
    static void* FakeContext() { return reinterpret_cast<void*>(uintptr_t(0x1000)); }
    void SetUp() override
    {
        FakeGLTest::SetUp();
        GfxShellHooks hooks = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &FakeContext, nullptr, nullptr, nullptr};
        SetGfxShellHooks(&hooks);
        CreateTextureIdMap();
        device = std::make_unique<GfxDeviceGLES>(kMemGfxDevice);
        ASSERT_TRUE(device->Init(2, ResolveAllFakeGLEntryPoints));
        driver->Clear();
    }
    void TearDown() override
    {
        // Records the tests left (they use IDs below 1000) go with the device.
        for (int32_t id = 1; id < 1000; ++id)
            ForgetTextureRecordGLES(TextureID(id));
        device.reset();
        DestroyTextureIdMap();
        SetGfxShellHooks(nullptr);
        FakeGLTest::TearDown();
    }

    std::unique_ptr<GfxDeviceGLES> device;
};
