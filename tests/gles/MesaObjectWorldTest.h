#pragma once
// The fixture of the Mesa suites that draw engine objects (materials, canvases, sprites): the
// object model with the suite's classes and a real OpenGL ES device per test over the Mesa
// context, the built-in resources and the shader services; objects a test keeps are destroyed
// at its end, game objects with their components.
#include <cstdint>
#include <vector>

#include "datatools/BuiltinShaders.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gles/GLESTestSupport.h"

class GfxDevice;
class Shader;

class MesaObjectWorldTest : public FakeGLTest
{
protected:
    // From the suite's SetUpTestSuite and TearDownTestSuite.
    static void StartObjectWorld(void (*registerClasses)());
    static void StopObjectWorld();

    void SetUp() override;
    void TearDown() override;
    // What a suite adds: before the device starts, once it runs, and before it stops (after
    // the kept objects and the built-in resources are gone).
    virtual void BeforeDeviceStarts() {}
    virtual void AfterDeviceStarts() {}
    virtual void BeforeDeviceStops() {}

    template<class T>
    T* Keep(T* object)
    {
        objects.push_back(object->GetInstanceID());
        return object;
    }
    // The data builder's shader of the source, kept for the tear-down.
    Shader* LoadKeptShader(const GlslShaderSource& source, int32_t instanceID = 0);

    GfxDevice* device = nullptr;
    std::vector<int32_t> objects;

private:
    GfxThreadingMode m_PreviousMode = kGfxThreadingModeDirect;
    bool m_OwnsPersistentManager = false;
};
