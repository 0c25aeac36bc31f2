// The object model of the graphics tests, made once before any test: the shader library's
// classes (materials are what default-material queries answer) and the graphics classes.
// Fixtures that initialise it again find it made.
#include <gtest/gtest.h>

#include "graphics/init/RegisterGraphicsClasses.h"
#include "objects/base/ObjectModel.h"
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
        });
    }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new GraphicsEnvironment);
} // namespace
