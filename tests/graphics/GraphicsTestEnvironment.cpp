// The object model of the graphics tests, made once before any test: the shader library's
// classes (materials are what default-material queries answer), the graphics classes, the
// player settings that hold the project's colour space and the renderer test classes; then
// the class post-initialisation and message handler resolution that engine start-up runs
// with graphics.
// Fixtures that initialise it again find it made.
#include <gtest/gtest.h>

#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/renderer/RendererTestSupport.h"
#include "objects/base/ObjectModel.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/material/Material.h"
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
            RegisterRendererTestClasses();
        });
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        // The cached default material belongs to the engine, which destroys every object at
        // shut-down; the tests' clean-up destroys the one the renderer tests made.
        DestroySingleObject(Material::GetDefaultStandardMaterial());
        CleanupObjectModel();
    }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new GraphicsEnvironment);
} // namespace
