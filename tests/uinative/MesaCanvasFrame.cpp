/*
 * Runs a real OpenGL ES device for one test and turns the overlay canvases into pixels. What the
 * start changes is kept in one heap object behind gMesaCanvas, which the shader loading and the
 * drawing rely on, so StartMesaCanvas has to succeed before either is called. StopMesaCanvas reads
 * the same object to undo the start: first the shaders, then what depends on the device, the
 * device itself, and last the GL context.
 */
#include "MesaCanvasFrame.h"

#include <gtest/gtest.h>

#include "apple/EAGLContext.h"
#include "datatools/BuiltinShaders.h"
#include "files/persistent/PersistentManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/MesaBuiltShader.h"
#include "gles/MesaColorTarget.h"
#include "gles/MesaTestGlue.h"
#include "objects/base/ObjectModel.h"
#include "player/platform/ScreenManager.h"
#include "player/resources/BuiltinResourceManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasRendering.h"

namespace UINative
{
namespace
{
class FrameScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return width; }
    int32_t GetHeight() override { return height; }
    int32_t width = 0;
    int32_t height = 0;
};

// What StopMesaCanvas needs to put things back: the threading mode to restore, whether the
// persistent manager was made here, and the shaders to destroy.
struct MesaCanvas
{
    FrameScreen screen;
    GfxDevice* device = nullptr;
    GfxThreadingMode previousMode = kGfxThreadingModeDirect;
    bool ownsPersistentManager = false;
    std::vector<int32_t> shaders;
};
// Null while nothing is started, which makes StopMesaCanvas return at once.
MesaCanvas* gMesaCanvas = nullptr;

// Notes the instance ID and not the pointer, so the stop can look each shader up and pass over one
// that is already gone.
Shader* KeepShader(const GlslShaderSource& source, int32_t instanceID = 0)
{
    Shader* shader = LoadBuiltShader(source, instanceID);
    if (shader != nullptr)
        gMesaCanvas->shaders.push_back(shader->GetInstanceID());
    return shader;
}
} // namespace

bool StartMesaCanvas(int32_t width, int32_t height)
{
    // An existing context is reused. A new one is released from its smart pointer into the raw
    // slot, and StopMesaCanvas deletes it.
    if (MesaTestContext() == nullptr)
        MesaTestContext() = EAGLContext::Create(EAGLContext::kOpenGLES3).release();
    if (MesaTestContext() == nullptr)
        return false;
    ResetGraphicsCaps();
    EAGLContext::ClearCurrent();
    gMesaCanvas = new MesaCanvas();
    gMesaCanvas->screen.width = width;
    gMesaCanvas->screen.height = height;
    // The screen, the hooks, the direct mode and the creation override must all be in place before
    // InitializeGfxDevice, since they decide which device it makes and how.
    SetScreenManager(&gMesaCanvas->screen);
    SetGfxShellHooks(&MesaTestGlue());
    gMesaCanvas->previousMode = GetRequestedGfxThreadingMode();
    SetRequestedGfxThreadingMode(kGfxThreadingModeDirect);
    SetGfxDeviceCreateOverride(&CreateMesaTestDevice);
    gMesaCanvas->device = InitializeGfxDevice();
    if (gMesaCanvas->device == nullptr)
    {
        // With a null device the stop skips everything that needs one, but still restores the
        // overrides and deletes the context.
        StopMesaCanvas();
        return false;
    }
    // A persistent manager that already exists is used and left alone at the end; only one made
    // here is released.
    if (GetPersistentManagerPtr() == nullptr)
    {
        CreatePersistentManager();
        gMesaCanvas->ownsPersistentManager = true;
    }
    GetBuiltinResourceManager().RegisterResources();
    InstallShaderObjectServices();
    // Materials fall back on the error shader: the built-in one, under its resource row.
    KeepShader(GetErrorShaderSource(), GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath));
    return true;
}

void StopMesaCanvas()
{
    if (gMesaCanvas == nullptr)
        return;
    // Runs from the last shader loaded to the first, so the error shader, loaded at the start,
    // goes last. With two entries the body sees i as 1 and then 0.
    for (size_t i = gMesaCanvas->shaders.size(); i-- > 0;)
        if (Object* shader = InstanceIDToLoadedObject(gMesaCanvas->shaders[i]))
            DestroySingleObject(shader);
    if (gMesaCanvas->device != nullptr)
    {
        // Cleaned up and initialized again at once, so a later start finds the class ready for
        // use.
        Material::CleanupClass();
        Material::InitializeClass();
        Shader::CleanupDefaultShaders();
        Shader::FreePendingLists();
        UninstallShaderObjectServices();
        GetBuiltinResourceManager().DestroyAllResources();
        if (gMesaCanvas->ownsPersistentManager)
            ReleasePersistentManager();
        // The error state has to be read while the device exists. EXPECT lets the teardown go on
        // after a failure, where ASSERT would return and leave the rest standing.
        EXPECT_EQ(static_cast<GfxDeviceGLES*>(gMesaCanvas->device)->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
        DestroyGfxDevice();
    }
    SetGfxDeviceCreateOverride(nullptr);
    SetRequestedGfxThreadingMode(gMesaCanvas->previousMode);
    SetGfxShellHooks(nullptr);
    SetScreenManager(nullptr);
    EAGLContext::ClearCurrent();
    delete MesaTestContext();
    MesaTestContext() = nullptr;
    ResetGraphicsCaps();
    delete gMesaCanvas;
    gMesaCanvas = nullptr;
}

System::Object* LoadUIDefaultShader()
{
    // Only the source with the matching name is built. The result is null if there is none or if
    // it fails to load.
    for (const GlslShaderSource& source : GetUIShaderSources())
        if (source.name == "UI/Default")
            if (Shader* shader = KeepShader(source))
                return reinterpret_cast<System::Object*>(GetScriptingWrapper(shader));
    return nullptr;
}

void SetOverlayMode(System::Object* managedCanvas)
{
    if (managedCanvas == nullptr)
        return;
    // The wrapper leads to its native object through the cached pointer; an object that is not a
    // canvas is left unchanged.
    Object* native = static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(managedCanvas)));
    if (UI::Canvas* canvas = dynamic_cast<UI::Canvas*>(native))
        canvas->SetRenderMode(UI::OverlayMode);
}

std::vector<uint8_t> DrawOverlayFrame()
{
    GfxDevice& device = *gMesaCanvas->device;
    const int32_t width = gMesaCanvas->screen.width;
    const int32_t height = gMesaCanvas->screen.height;
    UI::UpdateCanvasRectTransforms();
    UI::PlaceCanvasesAndUpdateBatches();
    // Depth format 2 carries 8 stencil bits, which the masks write and test.
    RenderSurfaceBase* depth = device.CreateRenderDepthSurface(TextureID(), width, height, 1, 1, kTexDim2D, 2, 0);
    RenderSurfaceBase* target = BeginColorTarget(device, width, height, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), depth);
    UI::DrawOverlayCanvases(0);
    // The pixels are read before EndColorTarget is given the target and its depth surface.
    std::vector<uint8_t> pixels = ReadColorTargetTopDown(device, width, height);
    EndColorTarget(device, target, depth);
    return pixels;
}
} // namespace UINative
