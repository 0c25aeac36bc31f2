/*
 * Declares the interface scripts sign in through and its Game Center implementation. The working
 * state sits in static fields, so instances share one local user, one friends array, one users
 * array and one description cache. A script's callback reaches its wrapper in one of two ways:
 * most asynchronous bindings take it as an argument and the wrapper receives it again, while
 * sign-in and achievement reset have no such parameter and rely on a static field. Friends, users
 * and descriptions arrive in pieces (clear, set, image, trigger), whereas achievements and scores
 * arrive as one whole array.
 */
#pragma once
// TolvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform: the Game Center platform of the
// social module. Every request goes to a native binding, which drives the shell's Game Center
// bridge; results come back as calls of this class's static members by name, which fill the
// static record arrays and then call the script's callback. Requests other than
// authentication need an authenticated local user: otherwise they log once and answer their
// callback at once with false or an empty array.
#include "api/social/Leaderboards.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Delegate.h"

namespace TolvaEngine::SocialPlatforms
{
using BoolCallback = System::Action<bool>;
using AuthenticateCallback = System::Action<bool, cilnat::Ref<System::String>>;
using ProfilesCallback = System::Action<cilnat::Ref<cilnat::Array<cilnat::Ref<IUserProfile>>>>;
using AchievementsCallback = System::Action<cilnat::Ref<cilnat::Array<cilnat::Ref<IAchievement>>>>;
using DescriptionsCallback = System::Action<cilnat::Ref<cilnat::Array<cilnat::Ref<IAchievementDescription>>>>;
using ScoresCallback = System::Action<cilnat::Ref<cilnat::Array<cilnat::Ref<IScore>>>>;

class ISocialPlatform : public cilnat::Interface
{
    CIL_INTERFACE(ISocialPlatform)
public:
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<ILocalUser>, get_localUser, ());
    // The two overloads differ only in the callback's type, so an implementer must override both,
    // and the delegate passed decides which one runs. This one also delivers the error text; the
    // other has room for the flag alone.
    CIL_ABSTRACT_METHOD(public, void, Authenticate, (cilnat::Ref<ILocalUser> user, cilnat::Ref<AuthenticateCallback> callback));
    CIL_ABSTRACT_METHOD(public, void, Authenticate, (cilnat::Ref<ILocalUser> user, cilnat::Ref<BoolCallback> callback));
};

namespace GameCenter
{
class GameCenterPlatform : public System::Object, public ISocialPlatform
{
    CIL_CLASS(GameCenterPlatform, System::Object, ISocialPlatform)
public:
    // Hands the two-argument callback only the flag.
    class AuthenticateClosure : public System::Object
    {
        CIL_CLASS(AuthenticateClosure, System::Object)
    public:
        // The script's one-argument callback, kept reachable for as long as a delegate made over
        // this closure is alive.
        CIL_FIELD(public, cilnat::Ref<BoolCallback>, callback);
        AuthenticateClosure() {}
        // The parameters mirror AuthenticateCallback, which lets a delegate of that type be bound
        // to this method. The error text goes no further, since BoolCallback has no parameter for
        // it.
        CIL_METHOD(internal, void, Invoke, (bool success, cilnat::Ref<System::String> error));
    };

    // AuthenticateCallbackWrapper receives only a result and an error from the bridge, so the
    // callback has to wait here in the meantime. There is one slot for the whole class, not one
    // for each request.
    CIL_STATIC_FIELD(private, cilnat::Ref<AuthenticateCallback>, s_AuthenticateCallback);
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<IAchievementDescription>>>, s_adCache);
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<IUserProfile>>>, s_friends);
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<IUserProfile>>>, s_users);
    // Plays the same part for ResetAllAchievements: neither Internal_ResetAllAchievements nor
    // TriggerResetAchievementCallback carries a callback.
    CIL_STATIC_FIELD(private, cilnat::Ref<BoolCallback>, s_ResetAchievements);
    // Static despite its prefix, and null until the record is first made; go through
    // LocalUserRecord() instead of reading it directly.
    CIL_STATIC_FIELD(private, cilnat::Ref<SocialLocalUser>, m_LocalUser);
    // A GcLeaderboard that nothing refers to can be finalized, which disposes its native request.
    // An entry in this static list keeps it reachable while results are still due, and
    // GcLeaderboard::Wraps tells which entry belongs to a given ILeaderboard.
    CIL_STATIC_FIELD(private, cilnat::Ref<System::Collections::Generic::List<cilnat::Ref<GcLeaderboard>>>, m_GcBoards);

public:
    GameCenterPlatform() {}

    // Scripts' operations.
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<ILocalUser>, get_localUser, ());
    CIL_OVERRIDE_METHOD(public, void, Authenticate, (cilnat::Ref<ILocalUser> user, cilnat::Ref<AuthenticateCallback> callback));
    CIL_OVERRIDE_METHOD(public, void, Authenticate, (cilnat::Ref<ILocalUser> user, cilnat::Ref<BoolCallback> callback));
    CIL_METHOD(public, void, LoadFriends, (cilnat::Ref<ILocalUser> user, cilnat::Ref<BoolCallback> callback));
    CIL_METHOD(public, void, LoadAchievementDescriptions, (cilnat::Ref<DescriptionsCallback> callback));
    CIL_METHOD(public, void, LoadAchievements, (cilnat::Ref<AchievementsCallback> callback));
    CIL_METHOD(public, void, ReportProgress, (cilnat::Ref<System::String> id, double progress, cilnat::Ref<BoolCallback> callback));
    CIL_METHOD(public, void, ReportScore, (int64_t score, cilnat::Ref<System::String> board, cilnat::Ref<BoolCallback> callback));
    CIL_METHOD(public, void, LoadScores, (cilnat::Ref<System::String> category, cilnat::Ref<ScoresCallback> callback));
    // Unlike LoadScores, which hands an array to its callback, this one reports only success; the
    // scores are to be read from the board afterwards. The board also supplies the query:
    // identifier, range, scopes and user filter.
    CIL_METHOD(public, void, LoadLeaderboardScores, (cilnat::Ref<ILeaderboard> board, cilnat::Ref<BoolCallback> callback));
    CIL_METHOD(public, bool, IsLeaderboardLoading, (cilnat::Ref<ILeaderboard> board));
    // ILeaderboard has getters only, so a script that wants to change the identifier, range or
    // scopes needs the concrete leaderboard type.
    CIL_METHOD(public, cilnat::Ref<ILeaderboard>, NewLeaderboard, ());
    CIL_METHOD(public, cilnat::Ref<IAchievement>, NewAchievement, ());
    CIL_METHOD(public, void, LoadUsers,
               (cilnat::Ref<cilnat::Array<cilnat::Ref<System::String>>> userIDs, cilnat::Ref<ProfilesCallback> callback));
    CIL_METHOD(public, void, ShowAchievementsUI, ());
    CIL_METHOD(public, void, ShowLeaderboardUI, ());
    CIL_STATIC_METHOD(public, void, ResetAllAchievements, (cilnat::Ref<BoolCallback> callback));
    CIL_STATIC_METHOD(public, void, ShowDefaultAchievementBanner, (bool value));
    CIL_STATIC_METHOD(public, void, ShowSpecificLeaderboardUI, (cilnat::Ref<System::String> leaderboardID, TimeScope timeScope));

    // True when the local user is authenticated; otherwise logs and answers false.
    CIL_METHOD(private, bool, RequireAuthentication, ());

    // Called by the native bridge by name.
    CIL_STATIC_METHOD(private, void, AuthenticateCallbackWrapper, (int32_t result, cilnat::Ref<System::String> error));
    // Renaming any of these members still compiles, but the bridge would go on looking for the old
    // name.
    CIL_STATIC_METHOD(private, void, PopulateLocalUser, ());
    // Must precede SetFriends and SetFriendImage, because the array needs its length before an
    // entry can be stored.
    CIL_STATIC_METHOD(private, void, ClearFriends, (int32_t size));
    CIL_STATIC_METHOD(private, void, SetFriends, (GcUserProfileData data, int32_t number));
    CIL_STATIC_METHOD(private, void, SetFriendImage, (cilnat::Ref<Texture2D> texture, int32_t number));
    // The result comes as a number here and in AuthenticateCallbackWrapper, so it must be turned
    // into the bool the script expects; the progress, score, leaderboard and reset wrappers
    // already get a bool.
    CIL_STATIC_METHOD(private, void, TriggerFriendsCallbackWrapper, (cilnat::Ref<BoolCallback> callback, int32_t result));
    CIL_STATIC_METHOD(private, void, ClearUsers, (int32_t size));
    CIL_STATIC_METHOD(private, void, SetUser, (GcUserProfileData data, int32_t number));
    CIL_STATIC_METHOD(private, void, SetUserImage, (cilnat::Ref<Texture2D> texture, int32_t number));
    // Has no result parameter: the profiles handed to the callback are those gathered in s_users
    // by the preceding calls.
    CIL_STATIC_METHOD(private, void, TriggerUsersCallbackWrapper, (cilnat::Ref<ProfilesCallback> callback));
    // Takes the array as a parameter so that friends and users can share it. A fresh array holds
    // null entries, so a profile's data has to be set before its image has anything to attach to.
    CIL_STATIC_METHOD(private, void, SafeSetUserImage,
                      (cilnat::Ref<cilnat::Array<cilnat::Ref<IUserProfile>>> array, cilnat::Ref<Texture2D> texture, int32_t number));
    // Descriptions follow the same order as friends: size first, then data, then images, then the
    // trigger, which passes on what s_adCache holds.
    CIL_STATIC_METHOD(private, void, ClearAchievementDescriptions, (int32_t size));
    CIL_STATIC_METHOD(private, void, SetAchievementDescription, (GcAchievementDescriptionData data, int32_t number));
    CIL_STATIC_METHOD(private, void, SetAchievementDescriptionImage, (cilnat::Ref<Texture2D> texture, int32_t number));
    CIL_STATIC_METHOD(private, void, TriggerAchievementDescriptionCallback, (cilnat::Ref<DescriptionsCallback> callback));
    // The whole result comes in one call, so no static array is involved. The elements are native
    // value records and have to be converted to IAchievement objects before the script's callback
    // can take them.
    CIL_STATIC_METHOD(private, void, AchievementCallbackWrapper,
                      (cilnat::Ref<AchievementsCallback> callback, cilnat::Ref<cilnat::Array<GcAchievementData>> result));
    CIL_STATIC_METHOD(private, void, ProgressCallbackWrapper, (cilnat::Ref<BoolCallback> callback, bool success));
    CIL_STATIC_METHOD(private, void, ScoreCallbackWrapper, (cilnat::Ref<BoolCallback> callback, bool success));
    CIL_STATIC_METHOD(private, void, ScoreLoaderCallbackWrapper,
                      (cilnat::Ref<ScoresCallback> callback, cilnat::Ref<cilnat::Array<GcScoreData>> result));
    CIL_STATIC_METHOD(private, void, LeaderboardCallbackWrapper, (cilnat::Ref<BoolCallback> callback, bool success));
    CIL_STATIC_METHOD(private, void, TriggerResetAchievementCallback, (bool result));

    // The bindings.
    CIL_STATIC_METHOD(private, void, Internal_Authenticate, ());
    // This query and the four after it return their value directly instead of through a callback.
    // They take no user argument, as they concern the one local user.
    CIL_STATIC_METHOD(private, bool, Internal_Authenticated, ());
    CIL_STATIC_METHOD(private, cilnat::Ref<System::String>, Internal_UserName, ());
    CIL_STATIC_METHOD(private, cilnat::Ref<System::String>, Internal_UserID, ());
    CIL_STATIC_METHOD(private, bool, Internal_Underage, ());
    CIL_STATIC_METHOD(private, cilnat::Ref<Texture2D>, Internal_UserImage, ());
    // The callback crosses as a plain object, so the compiler can't check its type against the
    // wrapper that gets it back. Passing a ProfilesCallback here would compile, although
    // TriggerFriendsCallbackWrapper takes a BoolCallback; keep each binding and its wrapper in
    // step.
    CIL_STATIC_METHOD(private, void, Internal_LoadFriends, (cilnat::Ref<System::Object> callback));
    CIL_STATIC_METHOD(private, void, Internal_LoadAchievementDescriptions, (cilnat::Ref<System::Object> callback));
    CIL_STATIC_METHOD(private, void, Internal_LoadAchievements, (cilnat::Ref<System::Object> callback));
    CIL_STATIC_METHOD(private, void, Internal_ReportProgress,
                      (cilnat::Ref<System::String> id, double progress, cilnat::Ref<System::Object> callback));
    CIL_STATIC_METHOD(private, void, Internal_ReportScore,
                      (int64_t score, cilnat::Ref<System::String> category, cilnat::Ref<System::Object> callback));
    CIL_STATIC_METHOD(private, void, Internal_LoadScores, (cilnat::Ref<System::String> category, cilnat::Ref<System::Object> callback));
    CIL_STATIC_METHOD(private, void, Internal_ShowAchievementsUI, ());
    CIL_STATIC_METHOD(private, void, Internal_ShowLeaderboardUI, ());
    CIL_STATIC_METHOD(private, void, Internal_LoadUsers,
                      (cilnat::Ref<cilnat::Array<cilnat::Ref<System::String>>> userIds, cilnat::Ref<System::Object> callback));
    CIL_STATIC_METHOD(private, void, Internal_ResetAllAchievements, ());
    CIL_STATIC_METHOD(private, void, Internal_ShowDefaultAchievementBanner, (bool value));
    // The time scope crosses as its number, for example 2 for TimeScope::AllTime, so renumbering
    // that enumeration changes what is asked of the native side.
    CIL_STATIC_METHOD(private, void, Internal_ShowSpecificLeaderboardUI, (cilnat::Ref<System::String> leaderboardID, int32_t timeScope));

private:
    CIL_CLASS_CONSTRUCTOR();
    // The local user record, made on first use.
    static cilnat::Ref<SocialLocalUser> LocalUserRecord();
    // Replaces the array by `size` null entries unless it already has that length.
    static void ResizeProfileArray(cilnat::Ref<cilnat::Array<cilnat::Ref<IUserProfile>>>& array, int32_t size);
};
} // namespace GameCenter
} // namespace TolvaEngine::SocialPlatforms
