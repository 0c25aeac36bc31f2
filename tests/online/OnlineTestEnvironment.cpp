// The object model with the online classes (the cloud services' manager, the connect settings)
// and the build settings the VR registry reads.
#include <gtest/gtest.h>

#include "objects/base/ObjectModel.h"
#include "online/init/RegisterOnlineClasses.h"
#include "player/settings/BuildSettings.h"

namespace
{
class OnlineEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel([] {
            BuildSettings::RegisterClass();
            RegisterOnlineClasses();
        });
    }
    void TearDown() override { CleanupObjectModel(); }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new OnlineEnvironment);
} // namespace
