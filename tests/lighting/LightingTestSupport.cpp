#include "lighting/LightingTestSupport.h"

#include "camera/init/RegisterCameraClasses.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "objects/base/ObjectModel.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/init/RegisterShadersClasses.h"

namespace
{
class LightingEnvironment : public testing::Environment
{
public:
    // The shader property names' registry lives for the run, as in the player: the lighting
    // library keeps the IDs of its names from their first use.
    void SetUp() override
    {
        InitializePropertyNameRegistry();
        InitializeObjectModel([] {
            RegisterShadersClasses();
            RegisterGraphicsClasses();
            RegisterCameraClasses();
            PlayerSettings::RegisterClass();
            RegisterLightingClasses();
        });
        InitializeObjectModelGraphics();
    }
    // The render settings class makes the built-in textures at start and only forgets them at
    // cleanup, as the engine destroys every object at shut-down; the tests' world destroys
    // them itself, and only them, so any other texture a test leaves behind still shows.
    void TearDown() override
    {
        lightingtest::DestroyBuiltinTextureObjects();
        CleanupObjectModel();
        CleanupPropertyNameRegistry();
    }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new LightingEnvironment);
} // namespace

namespace lightingtest
{
void DestroyBuiltinTextureObjects()
{
    std::vector<Object*> textures;
    Object::FindObjectsOfType(TypeOf<Texture>(), textures, true);
    for (Object* texture : textures)
        if (FindBuiltinTexture(texture->GetName()) == texture)
            DestroySingleObject(texture);
}

void RemakeBuiltinTextures()
{
    DestroyBuiltinTextureObjects();
    CleanupBuiltinTextures();
    InitializeBuiltinTextures();
}

void LightingWorld::SetUp()
{
    m_Device = std::make_unique<ScopedMainRecordingDevice>();
    m_SavedContext.CopyFrom(GetDefaultPassContext());
}

void LightingWorld::TearDown()
{
    SetGameManagerByIndex(kRenderSettingsIndex, nullptr);
    SetGameManagerByIndex(kLightmapSettingsIndex, nullptr);
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroySingleObject(*it);
    m_Objects.clear();
    GetDefaultPassContext().CopyFrom(m_SavedContext);
    m_Device.reset();
}
} // namespace lightingtest
