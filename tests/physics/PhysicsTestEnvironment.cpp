// One object model with the 3D physics classes for every test of the executable.
#include "physics/PhysicsTestSupport.h"

namespace
{
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new physicstest::PhysicsEnvironment);
} // namespace
