// The object model with the player's classes, for tests that put an input manager in its
// table slot, and the camera's, for the cameras the platform layer tells of screen changes.
#include <gtest/gtest.h>

#include "camera/init/RegisterCameraClasses.h"
#include "files/init/RegisterFilesClasses.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "objects/base/ObjectModel.h"
#include "player/init/RegisterPlayerClasses.h"
#include "shaders/init/RegisterShadersClasses.h"

namespace
{
void RegisterShellTestClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
}

class ShellEnvironment : public testing::Environment
{
public:
    void SetUp() override { InitializeObjectModel(&RegisterShellTestClasses); }
    void TearDown() override { CleanupObjectModel(); }
};

testing::Environment* const gShellEnvironment = testing::AddGlobalTestEnvironment(new ShellEnvironment);
} // namespace

// Fontconfig loses a few bytes of its own while it parses its configuration on first use
// (the font lookups); nothing of this system's makes or holds them.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// Mesa's software rasteriser synchronises its own worker threads inside the driver, which the
// thread checker does not see (the driver is not instrumented): what it reports there is the
// driver's own business.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:swrast_dri.so\nrace:swrast_dri.so\n";
}
