// The object model with the online classes, for the cloud services' manager and the connect
// settings.
#include <gtest/gtest.h>

#include "objects/base/ObjectModel.h"
#include "online/init/RegisterOnlineClasses.h"

namespace
{
class OnlineEnvironment : public testing::Environment
{
public:
    void SetUp() override { InitializeObjectModel(&RegisterOnlineClasses); }
    void TearDown() override { CleanupObjectModel(); }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new OnlineEnvironment);
} // namespace
