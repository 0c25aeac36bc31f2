/*
 * Holds the installed framework in an atomic pointer and answers a lookup with it when it has the
 * named class.
 */
#include "apple/GameKit.h"

#include <atomic>

namespace
{
std::atomic<gk::Framework*> gFramework{nullptr};
}

gk::Framework* gk::LoadClass(const std::string& name)
{
    Framework* framework = gFramework.load(std::memory_order_acquire);
    return framework != nullptr && framework->HasClass(name) ? framework : nullptr;
}

// Release pairs with the acquire in LoadClass, so a thread that sees the pointer also sees the
// framework's setup.
void gk::InstallFramework(Framework* framework) { gFramework.store(framework, std::memory_order_release); }
