// The object model with the online classes (the cloud services' manager, the connect settings)
// and the build settings the VR registry reads, and the player settings whose cloud project the
// analytics service reads.
#include <gtest/gtest.h>

#include "objects/base/ObjectModel.h"
#include "online/init/RegisterOnlineClasses.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/PlayerSettings.h"

namespace
{
class OnlineEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel([] {
            BuildSettings::RegisterClass();
            PlayerSettings::RegisterClass();
            RegisterOnlineClasses();
        });
    }
    void TearDown() override { CleanupObjectModel(); }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new OnlineEnvironment);
} // namespace
