#include "lighting/LightingTestSupport.h"

#include "camera/init/RegisterCameraClasses.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "objects/base/ObjectModel.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/init/RegisterShadersClasses.h"

namespace
{
class LightingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel([] {
            RegisterShadersClasses();
            RegisterGraphicsClasses();
            RegisterCameraClasses();
            PlayerSettings::RegisterClass();
            RegisterLightingClasses();
        });
        InitializeObjectModelGraphics();
    }
    void TearDown() override { CleanupObjectModel(); }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new LightingEnvironment);
} // namespace

namespace lightingtest
{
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
