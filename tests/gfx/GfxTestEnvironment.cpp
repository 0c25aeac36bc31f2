// The graphics tests run with the shader property name registry in place, as the engine does
// once start-up has run; tests of the registry itself stop and restart it.
#include <gtest/gtest.h>

#include "gfx/shaderprops/FastPropertyName.h"

namespace
{
class PropertyNameEnvironment : public testing::Environment
{
public:
    void SetUp() override { InitializePropertyNameRegistry(); }
    void TearDown() override { CleanupPropertyNameRegistry(); }
};

const testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new PropertyNameEnvironment);
}
