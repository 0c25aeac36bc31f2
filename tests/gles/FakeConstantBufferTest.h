#pragma once
// A level-2 wrapper over the recording GL fakes with a buffer manager and a constant-buffer
// list, for tests of what writes values into constant buffers.
#include <memory>

#include "gles/BufferManagerGLES.h"
#include "gles/ConstantBufferGLES.h"
#include "gles/GLESTestSupport.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"

class FakeConstantBufferTest : public FakeGLTest
{
protected:
    static constexpr GLContextHandleGLES kContext = 0x1000;

    // Capabilities a suite needs on top of the common ones, set before the wrapper is built.
    virtual void AdjustCaps(GraphicsCaps&) {}

    void SetUp() override
    {
        FakeGLTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.level = 2;
        caps.gles.bindBuffersToAnyTarget = true;
        caps.gles.minBufferSize = 64;
        AdjustCaps(caps);
        InstallFakeGL(wrapper.gl);
        wrapper.GetTables().Build(caps, caps.gles.level);
        wrapper.Reset(GLContextDefaultsGLES{{0, kContext}, {0, kContext}});
        wrapper.SetCurrentContext(kContext);
        manager = std::make_unique<BufferManagerGLES>(wrapper);
        list = std::make_unique<ConstantBufferListGLES>(wrapper, *manager);
        driver->Clear();
    }
    void TearDown() override
    {
        list.reset();
        manager.reset();
        FakeGLTest::TearDown();
    }

    GLWrapperGLES wrapper;
    std::unique_ptr<BufferManagerGLES> manager;
    std::unique_ptr<ConstantBufferListGLES> list;
};
