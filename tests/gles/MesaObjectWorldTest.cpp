/*
 * Brings up the object model, the shader registries and one GL context for a whole suite, and a
 * graphics device with its resources for each test. The context is shared through
 * MesaTestContext(), and a null one makes SetUp skip. Objects are tracked by instance ID in a list
 * that Keep fills and TearDown empties of live objects before the device goes.
 */
#include "gles/MesaObjectWorldTest.h"

#include "apple/EAGLContext.h"
#include "files/persistent/PersistentManager.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/MesaBuiltShader.h"
#include "gles/MesaTestGlue.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "player/resources/BuiltinResourceManager.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"

void MesaObjectWorldTest::StartObjectWorld(void (*registerClasses)())
{
    InitializeObjectModel(registerClasses);
    InitializeObjectModelGraphics();
    ShaderKeywordMap::Create();
    InitializeShaderTags();
    if (!IsPropertyNameRegistryCreated())
        InitializePropertyNameRegistry();
    // release() gives up the smart pointer's ownership, so StopObjectWorld has to delete the
    // context by hand.
    MesaTestContext() = EAGLContext::Create(EAGLContext::kOpenGLES3).release();
}

void MesaObjectWorldTest::StopObjectWorld()
{
    EAGLContext::ClearCurrent();
    delete MesaTestContext();
    MesaTestContext() = nullptr;
    CleanupPropertyNameRegistry();
    CleanupShaderTags();
    ShaderKeywordMap::Destroy();
    CleanupObjectModel();
}

void MesaObjectWorldTest::SetUp()
{
    FakeGLTest::SetUp();
    if (MesaTestContext() == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    EAGLContext::ClearCurrent();
    BeforeDeviceStarts();
    SetGfxShellHooks(&MesaTestGlue());
    m_PreviousMode = GetRequestedGfxThreadingMode();
    SetRequestedGfxThreadingMode(kGfxThreadingModeDirect);
    SetGfxDeviceCreateOverride(&CreateMesaTestDevice);
    device = InitializeGfxDevice();
    ASSERT_NE(device, nullptr);
    // An existing manager is left alone; the flag makes TearDown release only one created here.
    if (GetPersistentManagerPtr() == nullptr)
    {
        CreatePersistentManager();
        m_OwnsPersistentManager = true;
    }
    AfterDeviceStarts();
    GetBuiltinResourceManager().RegisterResources();
    InstallShaderObjectServices();
}

void MesaObjectWorldTest::TearDown()
{
    // The skip in SetUp comes before the hooks, mode and device are set, so only the base fixture
    // needs undoing.
    if (IsSkipped())
    {
        FakeGLTest::TearDown();
        return;
    }
    // Newest first: with three IDs the body sees i as 2, 1, 0. Each ID is looked up again because
    // an object may already have gone with its game object.
    for (size_t i = objects.size(); i-- > 0;)
    {
        if (Object* object = InstanceIDToLoadedObject(objects[i]))
        {
            if (object->Is<GameObject>())
                DestroyObjectChecked(object, true);
            else
                DestroySingleObject(object);
        }
    }
    Material::CleanupClass();
    Material::InitializeClass();
    Shader::CleanupDefaultShaders();
    Shader::FreePendingLists();
    UninstallShaderObjectServices();
    GetBuiltinResourceManager().DestroyAllResources();
    BeforeDeviceStops();
    if (m_OwnsPersistentManager)
        ReleasePersistentManager();
    if (device != nullptr)
    {
        // Read before DestroyGfxDevice, since the GL entry points are reached through the device.
        EXPECT_EQ(static_cast<GfxDeviceGLES*>(device)->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
        DestroyGfxDevice();
    }
    SetGfxDeviceCreateOverride(nullptr);
    SetRequestedGfxThreadingMode(m_PreviousMode);
    SetGfxShellHooks(nullptr);
    EAGLContext::ClearCurrent();
    FakeGLTest::TearDown();
}

Shader* MesaObjectWorldTest::LoadKeptShader(const GlslShaderSource& source, int32_t instanceID)
{
    Shader* shader = LoadBuiltShader(source, instanceID);
    // Keep dereferences its argument, so a failed load is returned as null without being recorded.
    if (shader != nullptr)
        Keep(shader);
    return shader;
}
