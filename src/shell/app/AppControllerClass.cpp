/*
 * Resolves the application's controller class by looking up the chosen name in a map of factories.
 * Name and factory are set independently and meet only in FindAppControllerFactory, so either may
 * be set first.
 */
#include "shell/app/AppControllerClass.h"

#include <map>
#include <string>

#include "shell/app/TolvaAppController.h"

namespace
{
std::string gClassName = kDefaultAppControllerClassName;

ApplicationDelegate* MakeTolvaAppController()
{
    return new TolvaAppController();
}

std::map<std::string, Application::DelegateFactory>& Factories()
{
    static std::map<std::string, Application::DelegateFactory> factories{{kDefaultAppControllerClassName, &MakeTolvaAppController}};
    return factories;
}
} // namespace

const char* GetAppControllerClassName()
{
    // The pointer goes stale when the name is next set or reset.
    return gClassName.c_str();
}

void SetAppControllerClassName(const char* name)
{
    gClassName = name != nullptr ? name : kDefaultAppControllerClassName;
}

void RegisterAppControllerClass(const char* name, Application::DelegateFactory factory)
{
    // Registering a name again replaces its factory.
    Factories()[name] = factory;
}

Application::DelegateFactory FindAppControllerFactory()
{
    auto it = Factories().find(gClassName);
    return it != Factories().end() ? it->second : nullptr;
}

void ResetAppControllerClassForTests()
{
    gClassName = kDefaultAppControllerClassName;
    // Drops the registered factories but restores the default one, so a lookup succeeds right
    // after a reset.
    Factories() = {{kDefaultAppControllerClassName, &MakeTolvaAppController}};
}
