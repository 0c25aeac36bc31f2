/*
 * Stands in for the native side of the Game Center script API: answers its bindings from one
 * shared state and records what they were asked. RegisterNatives ties plain functions to the
 * managed binding names when the global test environment starts the runtime, so a script call ends
 * in a function here that adds a line to the records or reads a flag. InvokeByName goes the other
 * way, calling a managed method by name; Authenticate and SetSignedIn use it to report results
 * back. Since the state outlives each test, a test calls ResetNatives first, then sets its flags,
 * acts and compares the records.
 */
#include "SocialNatives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "api/ApiTestSupport.h"
#include "api/modules/ScriptApiModules.h"
#include "api/social/GameCenterPlatform.h"
#include "cilnat/System/Reflection.h"
#include "support/RuntimeTestEnvironment.h"

namespace SocialTests
{
using TolvaEngine::SocialPlatforms::GameCenter::GameCenterPlatform;

namespace
{
std::string Utf8(System::Object* text) { return ApiTests::Utf8(cilnat::Ref<System::String>::FromObject(text)); }
void Call(const std::string& line) { GetNatives().calls.push_back(line); }

// Unless answerAuthenticationLater is set, the answer is delivered before this returns, so the
// script's callback wrapper runs inside the script's own authentication request. With the flag
// set, only the request is recorded and the test has to deliver the answer.
void Authenticate()
{
    Call("Authenticate");
    if (GetNatives().answerAuthenticationLater)
        return;
    int32_t result = 0;
    // Invoke arguments take a value type by the address of its storage and an object by its own
    // pointer, hence &result beside the bare string.
    void* args[] = {&result, System::String::New("GameCenter is not supported").Get()};
    InvokeByName(GameCenterPlatform::StaticClass(), "AuthenticateCallbackWrapper", nullptr, args);
}
bool Authenticated() { return GetNatives().authenticated; }
System::Object* UserName() { return System::String::New(GetNatives().authenticated ? "Ada" : "").Get(); }
System::Object* UserID() { return System::String::New(GetNatives().authenticated ? "G:1" : "").Get(); }
bool Underage() { return false; }
System::Object* UserImage() { return nullptr; }
// The callback is noted but not called, so a request stays open until the test delivers its
// result. The line reads "LoadFriends callback" or "LoadFriends null".
void WithCallback(const char* name, System::Object* callback) { Call(std::string(name) + (callback != nullptr ? " callback" : " null")); }
void LoadFriends(System::Object* callback) { WithCallback("LoadFriends", callback); }
void LoadDescriptions(System::Object* callback) { WithCallback("LoadAchievementDescriptions", callback); }
void LoadAchievements(System::Object* callback) { WithCallback("LoadAchievements", callback); }
void ReportProgress(System::Object* id, double progress, System::Object*) { Call(ApiTests::Format("ReportProgress %s %g", Utf8(id).c_str(), progress)); }
void ReportScore(int64_t score, System::Object* board, System::Object*) { Call(ApiTests::Format("ReportScore %lld %s", (long long)score, Utf8(board).c_str())); }
void LoadScores(System::Object* board, System::Object*) { Call("LoadScores " + Utf8(board)); }
// A null array is recorded as -1, which keeps it apart from an empty one, recorded as 0.
void LoadUsers(System::Object* ids, System::Object*) { Call(ApiTests::Format("LoadUsers %d", ids != nullptr ? static_cast<System::Array*>(ids)->Length() : -1)); }
void ShowAchievementsUI() { Call("ShowAchievementsUI"); }
void ShowLeaderboardUI() { Call("ShowLeaderboardUI"); }
void ResetAll() { Call("ResetAllAchievements"); }
void Banner(bool show) { Call(ApiTests::Format("ShowDefaultAchievementBanner %d", int(show))); }
void ShowSpecific(System::Object* board, int32_t scope) { Call(ApiTests::Format("ShowSpecificLeaderboardUI %s %d", Utf8(board).c_str(), scope)); }

// The object's address is part of the line, so an expected text must be formatted from the same
// pointer. After it come id, from, count, user filter, user scope and time scope, for example "top
// 1 10 null 0 2".
void BoardLoadScores(System::Object* self, System::Object* id, int32_t from, int32_t count, System::Object* users, int32_t userScope,
                     int32_t timeScope, System::Object*)
{
    const std::string filter = users != nullptr ? ApiTests::Format("%d users", static_cast<System::Array*>(users)->Length()) : "null";
    Call(ApiTests::Format("GcLeaderboard %p LoadScores %s %d %d %s %d %d", static_cast<void*>(self), Utf8(id).c_str(), from, count,
                          filter.c_str(), userScope, timeScope));
}
// Asking is recorded too: each poll adds a line, which a test comparing the whole list has to
// expect.
bool BoardLoading(System::Object* self)
{
    Call(ApiTests::Format("GcLeaderboard %p Loading", static_cast<void*>(self)));
    return GetNatives().loading;
}
void BoardDispose(System::Object*) {}
void InternalLog(int32_t, System::Object* text, System::Object*) { GetNatives().log.push_back(Utf8(text)); }

void RegisterNatives()
{
// Joins adjacent string literals, so the argument must itself be a literal.
#define GC(name) "TolvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" name
    ApiTests::RegisterNative(GC("Internal_Authenticate"), &Authenticate);
    ApiTests::RegisterNative(GC("Internal_Authenticated"), &Authenticated);
    ApiTests::RegisterNative(GC("Internal_UserName"), &UserName);
    ApiTests::RegisterNative(GC("Internal_UserID"), &UserID);
    ApiTests::RegisterNative(GC("Internal_Underage"), &Underage);
    ApiTests::RegisterNative(GC("Internal_UserImage"), &UserImage);
    ApiTests::RegisterNative(GC("Internal_LoadFriends"), &LoadFriends);
    ApiTests::RegisterNative(GC("Internal_LoadAchievementDescriptions"), &LoadDescriptions);
    ApiTests::RegisterNative(GC("Internal_LoadAchievements"), &LoadAchievements);
    ApiTests::RegisterNative(GC("Internal_ReportProgress"), &ReportProgress);
    ApiTests::RegisterNative(GC("Internal_ReportScore"), &ReportScore);
    ApiTests::RegisterNative(GC("Internal_LoadScores"), &LoadScores);
    ApiTests::RegisterNative(GC("Internal_LoadUsers"), &LoadUsers);
    ApiTests::RegisterNative(GC("Internal_ShowAchievementsUI"), &ShowAchievementsUI);
    ApiTests::RegisterNative(GC("Internal_ShowLeaderboardUI"), &ShowLeaderboardUI);
    ApiTests::RegisterNative(GC("Internal_ResetAllAchievements"), &ResetAll);
    ApiTests::RegisterNative(GC("Internal_ShowDefaultAchievementBanner"), &Banner);
    ApiTests::RegisterNative(GC("Internal_ShowSpecificLeaderboardUI"), &ShowSpecific);
#undef GC
    ApiTests::RegisterNative("TolvaEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores", &BoardLoadScores);
    ApiTests::RegisterNative("TolvaEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading", &BoardLoading);
    ApiTests::RegisterNative("TolvaEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose", &BoardDispose);
    ApiTests::RegisterNative("TolvaEngine.DebugLogHandler::Internal_Log", &InternalLog);
}

// Registered during static initialization, ahead of RUN_ALL_TESTS; GoogleTest owns the environment
// and deletes it.
testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new RuntimeTestEnvironment(&RegisterNatives, &api::RegisterScriptApiImages, "/tmp/tolva-api-social-XXXXXX"));
} // namespace

Natives& GetNatives()
{
    static Natives natives;
    return natives;
}

void ResetNatives()
{
    GetNatives() = Natives();
}

// The lookup uses the name and flags without parameter types, so args must match the signature of
// the method found. A raised exception comes back as its class name.
std::string InvokeByName(cilnat::ClassInfo* klass, const char* name, void* target, void** args)
{
    using System::Reflection::BindingFlags;
    const BindingFlags flags = (target != nullptr ? BindingFlags::Instance : BindingFlags::Static) | BindingFlags::Public |
                               BindingFlags::NonPublic;
    const cilnat::MethodInfo* method = System::TypeOps::FindMethod(klass, name, flags);
    EXPECT_NE(method, nullptr) << name;
    // EXPECT_NE lets execution continue, so this return keeps a null method from being invoked.
    // Its text differs from the empty string that means success.
    if (method == nullptr)
        return "<no method>";
    RuntimeException* exception = nullptr;
    RuntimeApiInvoke(method, target, args, &exception);
    return exception != nullptr ? ApiTests::ClassNameOf(reinterpret_cast<System::Exception*>(exception)) : std::string();
}

void SetSignedIn(bool signedIn)
{
    // Set before PopulateLocalUser runs, so that any name or id it reads from the natives is
    // already the new one: "Ada" and "G:1" when signed in, empty texts when not.
    GetNatives().authenticated = signedIn;
    InvokeByName(GameCenterPlatform::StaticClass(), "PopulateLocalUser", nullptr, nullptr);
}
} // namespace SocialTests
