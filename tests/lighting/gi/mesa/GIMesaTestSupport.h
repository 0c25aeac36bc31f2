#pragma once
#include <vector>

// The GI Mesa suites' object world: the engine's classes up to the lighting library, with the
// texture device and the render buffers of the running OpenGL ES device.
#include "camera/init/RegisterCameraClasses.h"
#include "files/init/RegisterFilesClasses.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "lighting/skybox/Skybox.h"
#include "player/init/RegisterPlayerClasses.h"
#include "gles/MesaObjectWorldTest.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture.h"
#include "objects/base/ObjectModel.h"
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
    // The object world makes the built-in textures when it starts and does not destroy them:
    // the suite does, and only them, before the world stops.
    static void TearDownTestSuite()
    {
        std::vector<Object*> textures;
        Object::FindObjectsOfType(TypeOf<Texture>(), textures, true);
        for (Object* texture : textures)
            if (FindBuiltinTexture(texture->GetName()) == texture)
                DestroySingleObject(texture);
        StopObjectWorld();
    }
    void AfterDeviceStarts() override
    {
        SetTextureDevice(device);
        GetRenderBufferManager();
    }
    void BeforeDeviceStops() override
    {
        // The sky meshes an environment capture made belong to this test's device.
        ReleaseSkyboxGeometry();
        DestroyRenderBufferManager(true);
        SetTextureDevice(nullptr);
    }
};
} // namespace gimesa
