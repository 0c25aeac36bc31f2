// TolvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform and GcLeaderboard: the bindings
// only convert arguments (strings to UTF-8, "" for null; string arrays to lists) and forward
// to the shell's Game Center bridge; callback objects pass through untouched. A GcLeaderboard
// owns the native record of its load in its first field.
#include <optional>
#include <string>
#include <vector>

#include "objects/messages/MessageIdentifier.h"
#include "player/platform/ShellGameCenter.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
// Declared with this unit; no binding of this build sends it.
MessageIdentifier kOnGridDimensionsChanged("OnGridDimensionsChanged", MessageIdentifier::kSendToScripts);

// UTF-8; "" for null.
std::string ScriptingStringToStdString(ScriptingStringPtr text)
{
    // Built with an explicit length, so a zero byte inside the text is copied too instead of
    // ending the string early.
    const core::string utf8 = ScriptingStringToUtf8(text);
    return std::string(utf8.c_str(), utf8.size());
}

// Copies the managed array into native strings in the same order, one entry per element: an array
// of "a", null and "b" gives "a", "" and "b", so positions and count are kept. Nothing in the
// result refers back to the managed array.
std::vector<std::string> Texts(ScriptingArrayPtr array)
{
    std::vector<std::string> texts;
    const uint32_t count = ScriptingArrayLength(array);
    // The final size is known before the loop, so reserving it here spares reallocations while the
    // strings are appended.
    texts.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        texts.push_back(ScriptingStringToStdString(*ScriptingArrayRefElementPtr(array, i)));
    return texts;
}

// Fetches the bridge anew on each call, so no binding holds a reference to it between calls.
ShellGameCenter& Bridge() { return GetShellGameCenter(); }

void Authenticate() { Bridge().Authenticate(); }
bool Authenticated() { return Bridge().IsAuthenticated(); }
// The c_str() pointer is used up within this one expression, so it stays valid even if the bridge
// returns its string as a temporary.
ScriptingStringPtr UserName() { return ScriptingStringNew(Bridge().GetUserName().c_str()); }
ScriptingStringPtr UserID() { return ScriptingStringNew(Bridge().GetUserID().c_str()); }
bool Underage() { return Bridge().IsUnderage(); }
// The bridge hands back a managed object already, so unlike the name and the ID it needs no
// conversion.
ScriptingObjectPtr UserImage() { return Bridge().GetUserImage(); }
void LoadFriends(ScriptingObjectPtr callback) { Bridge().LoadFriends(callback); }
void LoadUsers(ScriptingArrayPtr userIDs, ScriptingObjectPtr callback) { Bridge().LoadUsers(Texts(userIDs), callback); }
void LoadAchievementDescriptions(ScriptingObjectPtr callback) { Bridge().LoadAchievementDescriptions(callback); }
void LoadAchievements(ScriptingObjectPtr callback) { Bridge().LoadAchievements(callback); }
void ReportProgress(ScriptingStringPtr id, double progress, ScriptingObjectPtr callback)
{
    Bridge().ReportProgress(ScriptingStringToStdString(id), progress, callback);
}
// The score crosses as a 64-bit integer, while ReportProgress above takes a double; the native
// parameter types have to agree with the managed declarations.
void ReportScore(int64_t score, ScriptingStringPtr category, ScriptingObjectPtr callback)
{
    Bridge().ReportScore(score, ScriptingStringToStdString(category), callback);
}
void LoadScores(ScriptingStringPtr category, ScriptingObjectPtr callback) { Bridge().LoadScores(ScriptingStringToStdString(category), callback); }
void ShowAchievementsUI() { Bridge().ShowAchievementsUI(); }
void ShowLeaderboardUI() { Bridge().ShowLeaderboardUI(); }
// The time scope is passed as the plain integer the script sent; it is neither checked nor mapped
// here.
void ShowSpecificLeaderboardUI(ScriptingStringPtr id, int32_t timeScope) { Bridge().ShowSpecificLeaderboardUI(ScriptingStringToStdString(id), timeScope); }
void ResetAllAchievements() { Bridge().ResetAllAchievements(); }
void ShowDefaultAchievementBanner(bool show) { Bridge().SetShowDefaultAchievementBanner(show); }

// GcLeaderboard is no engine object: its first field holds the native record of its load,
// which may be null. A null `this` raises the empty NullReferenceException, as for every
// instance binding.
void*& LeaderboardRecordField(ScriptingObjectPtr self)
{
    // This check has to come before the field is read, because NativeRecordField works on the
    // object itself.
    if (self == nullptr)
        RaiseNullReferenceExceptionForSelf(self);
    // Returns the field, not a copy of the pointer in it, so whoever receives the reference can
    // also store a new record there.
    return NativeRecordField(self);
}

void LeaderboardLoadScores(ScriptingObjectPtr self, ScriptingStringPtr category, int32_t from, int32_t count,
                           ScriptingArrayPtr userIDs, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback)
{
    // Resolved in a statement of its own, so a null `this` raises before any string or array is
    // converted.
    void*& record = LeaderboardRecordField(self);
    // The optional keeps two cases apart: a null array leaves it without a value, meaning no user
    // filter was given, while an empty array yields a filter holding zero users.
    std::optional<std::vector<std::string>> filter;
    if (userIDs != nullptr)
        filter = Texts(userIDs);
    Bridge().LoadLeaderboardScores(record, self, ScriptingStringToStdString(category), from, count, filter, playerScope, timeScope, callback);
}
// Only a null `this` is stopped here; a null record, as in a leaderboard without a load, goes on
// to the bridge.
bool LeaderboardLoading(ScriptingObjectPtr self) { return Bridge().IsLeaderboardLoading(LeaderboardRecordField(self)); }
void LeaderboardDispose(ScriptingObjectPtr self) { Bridge().DisposeLeaderboard(LeaderboardRecordField(self)); }
} // namespace

// Ties each managed method name to its native function. The strings must match the managed
// declarations exactly, whereas the native function names can be changed freely.
void RegisterGameCenterBindings(BindingRegistrar& registrar)
{
// Joins adjacent string literals at compile time, so `name` has to be a literal: "Internal_UserID"
// becomes "TolvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserID".
#define GAME_CENTER(name) "TolvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" name
    registrar.Add(GAME_CENTER("Internal_Authenticate"), &Authenticate);
    registrar.Add(GAME_CENTER("Internal_Authenticated"), &Authenticated);
    registrar.Add(GAME_CENTER("Internal_UserName"), &UserName);
    registrar.Add(GAME_CENTER("Internal_UserID"), &UserID);
    registrar.Add(GAME_CENTER("Internal_Underage"), &Underage);
    registrar.Add(GAME_CENTER("Internal_UserImage"), &UserImage);
    registrar.Add(GAME_CENTER("Internal_LoadFriends"), &LoadFriends);
    registrar.Add(GAME_CENTER("Internal_LoadUsers"), &LoadUsers);
    registrar.Add(GAME_CENTER("Internal_LoadAchievementDescriptions"), &LoadAchievementDescriptions);
    registrar.Add(GAME_CENTER("Internal_LoadAchievements"), &LoadAchievements);
    registrar.Add(GAME_CENTER("Internal_ReportProgress"), &ReportProgress);
    registrar.Add(GAME_CENTER("Internal_ReportScore"), &ReportScore);
    registrar.Add(GAME_CENTER("Internal_LoadScores"), &LoadScores);
    registrar.Add(GAME_CENTER("Internal_ShowAchievementsUI"), &ShowAchievementsUI);
    registrar.Add(GAME_CENTER("Internal_ShowLeaderboardUI"), &ShowLeaderboardUI);
    registrar.Add(GAME_CENTER("Internal_ShowSpecificLeaderboardUI"), &ShowSpecificLeaderboardUI);
    registrar.Add(GAME_CENTER("Internal_ResetAllAchievements"), &ResetAllAchievements);
    registrar.Add(GAME_CENTER("Internal_ShowDefaultAchievementBanner"), &ShowDefaultAchievementBanner);
#undef GAME_CENTER
    // These three belong to another managed class, so their full names are written out instead of
    // using the macro.
    registrar.Add("TolvaEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores", &LeaderboardLoadScores);
    registrar.Add("TolvaEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading", &LeaderboardLoading);
    registrar.Add("TolvaEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose", &LeaderboardDispose);
}
