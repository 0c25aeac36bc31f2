#include "shell/device/ShellEnvironment.h"

#include <cerrno>
#include <list>
#include <memory>
#include <mutex>

#include "apple/Bundle.h"
#include "apple/UserDefaults.h"
#include "files/local/PlatformFolders.h"

namespace
{
std::mutex gMutex;
std::unique_ptr<Bundle> gBundle;
std::unique_ptr<UserDefaults> gDefaults;

const Bundle& MainBundleLocked()
{
    if (!gBundle)
        gBundle = std::make_unique<Bundle>(std::string(TolvaDataBundlePath().c_str()));
    return *gBundle;
}

// The store is named after the application; a bundle without an identifier uses the
// program's name, as the platform does.
std::string StoreName()
{
    std::string name = MainBundleLocked().GetBundleIdentifier();
    if (name.empty())
        name = program_invocation_short_name;
    // The name becomes one file name: no folder separators and no dot-only names.
    for (char& c : name)
        if (c == '/')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "tolva-player";
    return name;
}
} // namespace

const Bundle& GetMainBundle()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return MainBundleLocked();
}

UserDefaults& GetStandardUserDefaults()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gDefaults)
    {
        // Without a library folder (no home) the store lives in memory only.
        const std::string library = TolvaLibraryPath().c_str();
        const std::string folder = library + "/Preferences";
        gDefaults = library.empty() ? std::make_unique<UserDefaults>(std::string(), std::string())
                                    : std::make_unique<UserDefaults>(folder + "/" + StoreName() + ".plist", folder + "/.GlobalPreferences.plist");
    }
    return *gDefaults;
}

void ResetShellEnvironmentForTests()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gDefaults.reset();
    gBundle.reset();
}

const char* KeepText(const std::string& text)
{
    if (text.empty())
        return nullptr;
    static std::mutex mutex;
    static std::list<std::string> kept;
    std::lock_guard<std::mutex> lock(mutex);
    return kept.emplace_back(text).c_str();
}
