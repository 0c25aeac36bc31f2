#pragma once
// The Game Center tests' world: the script API's images over a runtime of their own, and
// recording natives for the platform's bindings and the script log. Authentication answers
// at once with "not supported" (the stand-in's answer) unless a test asks it to answer later.
#include <string>
#include <vector>

#include "cilnat/Class.h"
#include "cilnat/RuntimeApi.h"

namespace SocialTests
{
struct Natives
{
    bool answerAuthenticationLater = false;
    bool authenticated = false;
    bool loading = false;
    // What the natives received, one line each, and the script log's lines.
    std::vector<std::string> calls;
    std::vector<std::string> log;
};
Natives& GetNatives();
// Clears the records and answers; the platform's static state stays.
void ResetNatives();

// Calls a member the bridge calls by name (static when target is null); the exception's
// class name, or "" when none was raised.
std::string InvokeByName(cilnat::ClassInfo* klass, const char* name, void* target, void** args);

// Signs the local user in or out as the bridge would report it.
void SetSignedIn(bool signedIn);
} // namespace SocialTests
