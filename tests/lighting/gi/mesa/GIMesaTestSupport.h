#pragma once
// The GI Mesa suites' object world: the engine's classes up to the lighting library, with the
// texture device and the render buffers of the running OpenGL ES device.
#include "camera/init/RegisterCameraClasses.h"
#include "files/init/RegisterFilesClasses.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "player/init/RegisterPlayerClasses.h"
#include "gles/MesaObjectWorldTest.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/textures/Texture.h"
#include "shaders/init/RegisterShadersClasses.h"

namespace gimesa
{
inline void RegisterGIClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
    RegisterLightingClasses();
}

class GIMesaWorld : public MesaObjectWorldTest
{
protected:
    static void SetUpTestSuite() { StartObjectWorld(&RegisterGIClasses); }
    static void TearDownTestSuite() { StopObjectWorld(); }
    void AfterDeviceStarts() override
    {
        SetTextureDevice(device);
        GetRenderBufferManager();
    }
    void BeforeDeviceStops() override
    {
        DestroyRenderBufferManager(true);
        SetTextureDevice(nullptr);
    }
};
} // namespace gimesa
