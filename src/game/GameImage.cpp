/*
 * Fills the script image by running the folder registrations in a fixed order, at most once per
 * process.
 */
#include "game/GameImage.h"

#include <mutex>

#include "cilnat/Registration.h"
#include "game/GameRegistration.h"

namespace Game
{
void RegisterGameClasses(cilnat::ImageBuilder& image)
{
    RegisterActors(image);
    RegisterInput(image);
    RegisterCamera(image);
    RegisterLevel(image);
    RegisterLevelParts(image);
    RegisterFlow(image);
    RegisterHub(image);
    RegisterUtilities(image);
    RegisterProgress(image);
    RegisterLevelProps(image);
    RegisterDemos(image);
}

void RegisterGameScriptsImage()
{
    static std::once_flag once;
    // Threads that arrive during the first run wait until it has finished.
    std::call_once(once, [] {
        cilnat::ImageBuilder image(kGameScriptsImageName);
        RegisterGameClasses(image);
    });
}
} // namespace Game
