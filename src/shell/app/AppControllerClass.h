#pragma once
// Which class the application's controller is made of: a name ("TolvaAppController" unless a
// plug-in's load step chose another) and the makers registered under names. Set before the
// application starts; main thread only.
#include "apple/Application.h"

inline constexpr char kDefaultAppControllerClassName[] = "TolvaAppController";

const char* GetAppControllerClassName();
void SetAppControllerClassName(const char* name);
void RegisterAppControllerClass(const char* name, Application::DelegateFactory factory);
// The maker registered under the current name; null when none is.
Application::DelegateFactory FindAppControllerFactory();
// Back to "TolvaAppController" with no makers (tests).
void ResetAppControllerClassForTests();
