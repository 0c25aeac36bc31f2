// The object model of the graphics tests, made once before any test: the shader library's
// classes (materials are what default-material queries answer), the graphics classes and the
// player settings that hold the project's colour space.
// Fixtures that initialise it again find it made.
#include <gtest/gtest.h>

#include "graphics/init/RegisterGraphicsClasses.h"
#include "objects/base/ObjectModel.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/init/RegisterShadersClasses.h"

namespace
{
class GraphicsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel([] {
            RegisterShadersClasses();
            RegisterGraphicsClasses();
            PlayerSettings::RegisterClass();
        });
    }
    void TearDown() override { CleanupObjectModel(); }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new GraphicsEnvironment);
} // namespace
