/*
 * Connects the social API to Game Center. Most operations for scripts first check that the local
 * user is authenticated, then pass their callback to a native binding; otherwise they answer at
 * once with false or an empty array. The bridge replies by calling the wrappers by name, which
 * invoke the callback. Friends, users and achievement descriptions arrive in pieces: a Clear call
 * sizes a shared array, Set calls fill entries and images by index, and a Trigger call hands the
 * array over.
 */
#include "api/social/GameCenterPlatform.h"

#include "api/bindings/InternalCall.h"
#include "api/logging/Debug.h"

namespace TolvaEngine::SocialPlatforms::GameCenter
{
using cilnat::Array;
using cilnat::Ref;
using System::String;
using ProfileArray = Array<Ref<IUserProfile>>;

namespace
{
void LogLiteral(const char* text) { Debug::Log(Ref<System::Object>(String::New(text))); }

// Scripts may leave the callback out; the answer is then dropped.
void AnswerIfPresent(const Ref<BoolCallback>& callback, bool answer)
{
    if (callback)
        callback->Invoke(answer);
}

// The binding of a static member of the platform, by its signature's member part.
#define GAME_CENTER_BINDING(signature) "TolvaEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" signature
} // namespace

// The arrays start empty rather than null, so a result read before the first Clear call has length
// zero. The list has to exist before LoadLeaderboardScores adds to it.
void GameCenterPlatform::ClassConstructor()
{
    s_adCache = Array<Ref<IAchievementDescription>>::New(0);
    s_friends = ProfileArray::New(0);
    s_users = ProfileArray::New(0);
    m_GcBoards = System::Collections::Generic::List<Ref<GcLeaderboard>>::New();
}

// Fits a callback that takes only the success flag to the delegate that also carries an error
// text; the text is left out.
void GameCenterPlatform::AuthenticateClosure::Invoke(bool success, Ref<String>)
{
    callback->Invoke(success);
}

// ---- Scripts' operations ------------------------------------------------------------------

Ref<SocialLocalUser> GameCenterPlatform::LocalUserRecord()
{
    // Made on first use. PopulateLocalUser later changes this same object, so scripts that hold on
    // to it see the new values.
    if (m_LocalUser.Get().Get() == nullptr)
        m_LocalUser = cilnat::NewObject<SocialLocalUser>();
    return m_LocalUser.Get();
}

Ref<ILocalUser> GameCenterPlatform::get_localUser()
{
    Ref<SocialLocalUser> user = LocalUserRecord();
    // While the record still has the placeholder id and Game Center is already signed in, the
    // record is filled here, without waiting for an authentication answer. Once another id is in
    // place, reads of the local user skip the native calls that fill it.
    if (Internal_Authenticated() && user->get_id() == PlaceholderUserID())
        PopulateLocalUser();
    return Ref<ILocalUser>(m_LocalUser.Get());
}

void GameCenterPlatform::Authenticate(Ref<ILocalUser>, Ref<AuthenticateCallback> callback)
{
    // Stored before the native call, so an answer that arrives during that call finds it. There is
    // one slot: a second request made before the answer replaces the first callback.
    s_AuthenticateCallback = callback;
    Internal_Authenticate();
}

void GameCenterPlatform::Authenticate(Ref<ILocalUser> user, Ref<BoolCallback> callback)
{
    // The closure object carries the script's callback until the answer comes.
    Ref<AuthenticateClosure> closure = cilnat::NewObject<AuthenticateClosure>();
    closure->callback = callback;
    // The call goes through the interface to the other overload, so both forms share the one
    // stored callback and the one native request.
    Ref<ISocialPlatform>(this)->Authenticate(user, AuthenticateCallback::New(closure, &AuthenticateClosure::Invoke));
}

bool GameCenterPlatform::RequireAuthentication()
{
    // This is the flag stored in the record, not the native state. PopulateLocalUser refreshes it,
    // either on an authentication answer or from get_localUser.
    if (LocalUserRecord()->get_authenticated())
        return true;
    LogLiteral("You need to authenticate the local user first");
    return false;
}

void GameCenterPlatform::LoadFriends(Ref<ILocalUser>, Ref<BoolCallback> callback)
{
    // Without an authenticated user the callback runs before this method returns, so scripts must
    // be ready for an immediate answer. Otherwise the callback travels through the native side and
    // comes back to TriggerFriendsCallbackWrapper with the result.
    if (RequireAuthentication())
        Internal_LoadFriends(callback);
    else
        AnswerIfPresent(callback, false);
}

void GameCenterPlatform::LoadAchievementDescriptions(Ref<DescriptionsCallback> callback)
{
    // A refused request gives an empty array, not null, so the script can loop over the answer
    // without a test.
    if (RequireAuthentication())
        Internal_LoadAchievementDescriptions(callback);
    else if (callback)
        callback->Invoke(Array<Ref<IAchievementDescription>>::New(0));
}

void GameCenterPlatform::LoadAchievements(Ref<AchievementsCallback> callback)
{
    if (RequireAuthentication())
        Internal_LoadAchievements(callback);
    else if (callback)
        callback->Invoke(Array<Ref<IAchievement>>::New(0));
}

void GameCenterPlatform::ReportProgress(Ref<String> id, double progress, Ref<BoolCallback> callback)
{
    if (RequireAuthentication())
        Internal_ReportProgress(id, progress, callback);
    else
        AnswerIfPresent(callback, false);
}

void GameCenterPlatform::ReportScore(int64_t score, Ref<String> board, Ref<BoolCallback> callback)
{
    if (RequireAuthentication())
        Internal_ReportScore(score, board, callback);
    else
        AnswerIfPresent(callback, false);
}

void GameCenterPlatform::LoadScores(Ref<String> category, Ref<ScoresCallback> callback)
{
    if (RequireAuthentication())
        Internal_LoadScores(category, callback);
    else if (callback)
        callback->Invoke(Array<Ref<IScore>>::New(0));
}

void GameCenterPlatform::LoadLeaderboardScores(Ref<ILeaderboard> board, Ref<BoolCallback> callback)
{
    if (!RequireAuthentication())
    {
        AnswerIfPresent(callback, false);
        return;
    }
    // The user filter belongs to the concrete SocialLeaderboard, so the leaderboard has to be of
    // that kind, such as one from NewLeaderboard.
    Ref<SocialLeaderboard> record = cilnat::Cast<SocialLeaderboard>(Ref<System::Object>::FromObject(board.Object()));
    Ref<GcLeaderboard> gc = cilnat::NewObject<GcLeaderboard>(record);
    // Registered before the native load starts, so IsLeaderboardLoading can find the load by its
    // record from then on.
    m_GcBoards->Add(gc);
    Ref<Array<Ref<String>>> userIDs = record->GetUserFilter();
    // The filter's length is read below, so null raises here as it would in managed code.
    if (userIDs.Get() == nullptr)
        cilnat::RaiseNullReferenceException();
    const Range range = board->get_range();
    // An empty filter is sent as null: two ids cross as an array of two, no ids as a null pointer.
    // Both scopes cross as plain 32-bit integers.
    gc->Internal_LoadScores(board->get_id(), range.from, range.count, userIDs->Length() > 0 ? userIDs : nullptr,
                            int32_t(board->get_userScope()), int32_t(board->get_timeScope()), callback);
}

bool GameCenterPlatform::IsLeaderboardLoading(Ref<ILeaderboard> board)
{
    // False therefore also covers the unauthenticated case, which RequireAuthentication has
    // logged.
    if (!RequireAuthentication())
        return false;
    // The record is taken as this platform's kind only while registered loads are walked:
    // with none, any leaderboard is simply not loading.
    for (const Ref<GcLeaderboard>& gc : m_GcBoards.Get())
        if (gc->Wraps(Ref<ILeaderboard>(cilnat::Cast<SocialLeaderboard>(Ref<System::Object>::FromObject(board.Object())))))
            return gc->Loading();
    // Reached when no registered load wraps this leaderboard.
    return false;
}

// The script sets the id, range and scopes on this record; LoadLeaderboardScores reads them when
// the load starts.
Ref<ILeaderboard> GameCenterPlatform::NewLeaderboard() { return Ref<ILeaderboard>(cilnat::NewObject<SocialLeaderboard>()); }

Ref<IAchievement> GameCenterPlatform::NewAchievement() { return Ref<IAchievement>(cilnat::NewObject<SocialAchievement>()); }

void GameCenterPlatform::LoadUsers(Ref<Array<Ref<String>>> userIDs, Ref<ProfilesCallback> callback)
{
    // The profiles come back through the shared users array, which TriggerUsersCallbackWrapper
    // gives to the callback.
    if (RequireAuthentication())
        Internal_LoadUsers(userIDs, callback);
    else if (callback)
        callback->Invoke(ProfileArray::New(0));
}

void GameCenterPlatform::ShowAchievementsUI()
{
    // There is no callback to answer, so the log line is the only sign that nothing was shown.
    if (RequireAuthentication())
        Internal_ShowAchievementsUI();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    if (RequireAuthentication())
        Internal_ShowLeaderboardUI();
}

void GameCenterPlatform::ResetAllAchievements(Ref<BoolCallback> callback)
{
    // The binding takes no argument, so the callback waits in this static slot until
    // TriggerResetAchievementCallback reads it. It is stored before the native call, which may
    // answer at once.
    s_ResetAchievements = callback;
    Internal_ResetAllAchievements();
}

void GameCenterPlatform::ShowDefaultAchievementBanner(bool value) { Internal_ShowDefaultAchievementBanner(value); }

void GameCenterPlatform::ShowSpecificLeaderboardUI(Ref<String> leaderboardID, TimeScope timeScope)
{
    // The scope crosses as its underlying integer, so renumbering the enum would change what the
    // native side receives.
    Internal_ShowSpecificLeaderboardUI(leaderboardID, int32_t(timeScope));
}

// ---- Results the bridge calls by name -----------------------------------------------------

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, Ref<String> error)
{
    // Refreshed before the callback, so a script reading the local user inside it sees the new
    // name, id and authenticated flag. This also happens after a failed attempt and when no
    // callback is waiting.
    PopulateLocalUser();
    Ref<AuthenticateCallback> callback = s_AuthenticateCallback.Get();
    if (!callback)
        return;
    // Only 1 counts as success; 0 and every other number give false.
    callback->Invoke(result == 1, error);
    // The callback may have started a new authentication: only clear what it did not replace.
    if (s_AuthenticateCallback.Get().Object() == callback.Object())
        s_AuthenticateCallback = nullptr;
}

void GameCenterPlatform::PopulateLocalUser()
{
    // Overwrites five properties of the shared record with the current native values; the friends
    // list is set separately by TriggerFriendsCallbackWrapper.
    Ref<SocialLocalUser> user = LocalUserRecord();
    user->SetAuthenticated(Internal_Authenticated());
    user->SetUserName(Internal_UserName());
    user->SetUserID(Internal_UserID());
    user->SetUnderage(Internal_Underage());
    user->SetImage(Internal_UserImage());
}

// Takes the reference itself, so a new array replaces the one in the static field. An array that
// already fits is kept with its old entries, for the Set calls to overwrite: after five friends,
// size 5 keeps the array, while size 3 makes a new one with null entries.
void GameCenterPlatform::ResizeProfileArray(Ref<ProfileArray>& array, int32_t size)
{
    if (array.Get() == nullptr || array->Length() != size)
        array = ProfileArray::New(size);
}

// The Clear call has to come before the matching Set calls, which write by index into an array of
// the size given here.
void GameCenterPlatform::ClearFriends(int32_t size) { ResizeProfileArray(s_friends.Get(), size); }
void GameCenterPlatform::ClearUsers(int32_t size) { ResizeProfileArray(s_users.Get(), size); }
void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t number) { data.StoreInto(s_friends.Get(), number); }
void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t number) { data.StoreInto(s_users.Get(), number); }
void GameCenterPlatform::SetFriendImage(Ref<Texture2D> texture, int32_t number) { SafeSetUserImage(s_friends.Get(), texture, number); }
void GameCenterPlatform::SetUserImage(Ref<Texture2D> texture, int32_t number) { SafeSetUserImage(s_users.Get(), texture, number); }

void GameCenterPlatform::SafeSetUserImage(Ref<ProfileArray> array, Ref<Texture2D> texture, int32_t number)
{
    // The length is needed for the range test, so a null array raises first.
    if (array.Get() == nullptr)
        cilnat::RaiseNullReferenceException();
    // With three profiles, 0 to 2 are valid and 3 is already outside. A bad index is logged and
    // dropped, with nothing raised into the bridge.
    if (number < 0 || number >= array->Length())
    {
        LogLiteral("Failed to set user image: index out of range");
        LogLiteral("The user image was not set");
        return;
    }
    // The image is put on the profile already stored at this index, so the profile's Set call has
    // to come first. The cast is needed because the array holds interface references.
    Ref<SocialUserProfile> profile = cilnat::Cast<SocialUserProfile>(Ref<System::Object>::FromObject(array[number].Object()));
    profile->SetImage(texture);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(Ref<BoolCallback> callback, int32_t result)
{
    // Attached before the answer, so the callback can read the friends from the local user. This
    // is done whatever the result is.
    if (s_friends.Get().Get() != nullptr)
        LocalUserRecord()->SetFriends(s_friends.Get());
    if (callback)
        callback->Invoke(result == 1);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper(Ref<ProfilesCallback> callback)
{
    // The script gets the shared array itself, which a later load of the same size fills again; a
    // script has to copy entries it wants to keep.
    if (callback)
        callback->Invoke(s_users.Get());
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    // A reference to the static field, so the assignment below replaces the field's array and not
    // just a local.
    Ref<Array<Ref<IAchievementDescription>>>& cache = s_adCache.Get();
    if (cache.Get() == nullptr || cache->Length() != size)
        cache = Array<Ref<IAchievementDescription>>::New(size);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t number)
{
    Ref<Array<Ref<IAchievementDescription>>> cache = s_adCache.Get();
    // Converted first, as the store itself raises IndexOutOfRangeException outside the array.
    Ref<IAchievementDescription> description(data.ToSocialAchievementDescription());
    cache[number] = description;
}

void GameCenterPlatform::SetAchievementDescriptionImage(Ref<Texture2D> texture, int32_t number)
{
    Ref<Array<Ref<IAchievementDescription>>> cache = s_adCache.Get();
    // A bad number is logged and ignored here, while SetAchievementDescription raises for it.
    if (number < 0 || number >= cache->Length())
    {
        LogLiteral("Achievement description number out of range");
        return;
    }
    // The description at this number must have been stored before its image arrives.
    cilnat::Cast<SocialAchievementDescription>(Ref<System::Object>::FromObject(cache[number].Object()))->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback(Ref<DescriptionsCallback> callback)
{
    // With no callback nobody is waiting, so not even the log line below is written.
    if (!callback)
        return;
    Ref<Array<Ref<IAchievementDescription>>> cache = s_adCache.Get();
    // An empty array is logged and still delivered, so the script gets its answer. A null cache is
    // passed on as null, without the log line.
    if (cache.Get() != nullptr && cache->Length() == 0)
        LogLiteral("No achievement descriptions returned");
    callback->Invoke(cache);
}

void GameCenterPlatform::AchievementCallbackWrapper(Ref<AchievementsCallback> callback, Ref<Array<GcAchievementData>> result)
{
    if (!callback)
        return;
    // An empty result is only worth a log line; the callback still gets an empty array and so
    // learns that the load ended.
    if (result->Length() == 0)
        LogLiteral("No achievements returned");
    callback->Invoke(ToSocialAchievements(result));
}

// These four pass the success flag on unchanged. The first three are given the callback by the
// bridge; the reset answer uses the one ResetAllAchievements stored.
void GameCenterPlatform::ProgressCallbackWrapper(Ref<BoolCallback> callback, bool success) { AnswerIfPresent(callback, success); }
void GameCenterPlatform::ScoreCallbackWrapper(Ref<BoolCallback> callback, bool success) { AnswerIfPresent(callback, success); }
void GameCenterPlatform::LeaderboardCallbackWrapper(Ref<BoolCallback> callback, bool success) { AnswerIfPresent(callback, success); }
void GameCenterPlatform::TriggerResetAchievementCallback(bool result) { AnswerIfPresent(s_ResetAchievements.Get(), result); }

void GameCenterPlatform::ScoreLoaderCallbackWrapper(Ref<ScoresCallback> callback, Ref<Array<GcScoreData>> result)
{
    // The native records are converted only when a callback is there to take them.
    if (callback)
        callback->Invoke(ToSocialScores(result));
}

// ---- Bindings -----------------------------------------------------------------------------

void GameCenterPlatform::Internal_Authenticate()
{
    // The macro joins the class prefix and this literal at compile time into one full signature.
    // As in the bindings below, the static object is constant-initialized and reused on later
    // calls.
    static constinit api::InternalCall<void()> call(GAME_CENTER_BINDING("Internal_Authenticate()"));
    call();
}

bool GameCenterPlatform::Internal_Authenticated()
{
    // Asks the native side on every call, unlike the record's flag, which is a copy from the last
    // PopulateLocalUser.
    static constinit api::InternalCall<bool()> call(GAME_CENTER_BINDING("Internal_Authenticated()"));
    return call();
}

Ref<String> GameCenterPlatform::Internal_UserName()
{
    static constinit api::InternalCall<System::Object*()> call(GAME_CENTER_BINDING("Internal_UserName()"));
    // The binding returns an untyped object pointer, which is given its string type here.
    return Ref<String>::FromObject(call());
}

Ref<String> GameCenterPlatform::Internal_UserID()
{
    static constinit api::InternalCall<System::Object*()> call(GAME_CENTER_BINDING("Internal_UserID()"));
    return Ref<String>::FromObject(call());
}

bool GameCenterPlatform::Internal_Underage()
{
    static constinit api::InternalCall<bool()> call(GAME_CENTER_BINDING("Internal_Underage()"));
    return call();
}

Ref<Texture2D> GameCenterPlatform::Internal_UserImage()
{
    static constinit api::InternalCall<System::Object*()> call(GAME_CENTER_BINDING("Internal_UserImage()"));
    return Ref<Texture2D>::FromObject(call());
}

void GameCenterPlatform::Internal_LoadFriends(Ref<System::Object> callback)
{
    // The callback crosses as a plain System.Object, so this signature does not fix its delegate
    // type; the wrapper that gets it back does.
    static constinit api::InternalCall<void(System::Object*)> call(GAME_CENTER_BINDING("Internal_LoadFriends(System.Object)"));
    call(callback.Object());
}

void GameCenterPlatform::Internal_LoadAchievementDescriptions(Ref<System::Object> callback)
{
    static constinit api::InternalCall<void(System::Object*)> call(
        GAME_CENTER_BINDING("Internal_LoadAchievementDescriptions(System.Object)"));
    call(callback.Object());
}

void GameCenterPlatform::Internal_LoadAchievements(Ref<System::Object> callback)
{
    static constinit api::InternalCall<void(System::Object*)> call(GAME_CENTER_BINDING("Internal_LoadAchievements(System.Object)"));
    call(callback.Object());
}

void GameCenterPlatform::Internal_ReportProgress(Ref<String> id, double progress, Ref<System::Object> callback)
{
    // The template arguments and the signature text describe the same parameters in the same
    // order, so a change to one needs the same change in the other.
    static constinit api::InternalCall<void(System::Object*, double, System::Object*)> call(
        GAME_CENTER_BINDING("Internal_ReportProgress(System.String,System.Double,System.Object)"));
    call(id.Object(), progress, callback.Object());
}

void GameCenterPlatform::Internal_ReportScore(int64_t score, Ref<String> category, Ref<System::Object> callback)
{
    // The score stays 64 bits wide all the way, so values above 2147483647 arrive whole.
    static constinit api::InternalCall<void(int64_t, System::Object*, System::Object*)> call(
        GAME_CENTER_BINDING("Internal_ReportScore(System.Int64,System.String,System.Object)"));
    call(score, category.Object(), callback.Object());
}

void GameCenterPlatform::Internal_LoadScores(Ref<String> category, Ref<System::Object> callback)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> call(
        GAME_CENTER_BINDING("Internal_LoadScores(System.String,System.Object)"));
    call(category.Object(), callback.Object());
}

void GameCenterPlatform::Internal_ShowAchievementsUI()
{
    static constinit api::InternalCall<void()> call(GAME_CENTER_BINDING("Internal_ShowAchievementsUI()"));
    call();
}

void GameCenterPlatform::Internal_ShowLeaderboardUI()
{
    static constinit api::InternalCall<void()> call(GAME_CENTER_BINDING("Internal_ShowLeaderboardUI()"));
    call();
}

void GameCenterPlatform::Internal_LoadUsers(Ref<Array<Ref<String>>> userIds, Ref<System::Object> callback)
{
    // The ids cross as one managed array object, not as separate strings.
    static constinit api::InternalCall<void(System::Object*, System::Object*)> call(
        GAME_CENTER_BINDING("Internal_LoadUsers(System.String[],System.Object)"));
    call(userIds.Object(), callback.Object());
}

void GameCenterPlatform::Internal_ResetAllAchievements()
{
    static constinit api::InternalCall<void()> call(GAME_CENTER_BINDING("Internal_ResetAllAchievements()"));
    call();
}

void GameCenterPlatform::Internal_ShowDefaultAchievementBanner(bool value)
{
    static constinit api::InternalCall<void(bool)> call(GAME_CENTER_BINDING("Internal_ShowDefaultAchievementBanner(System.Boolean)"));
    call(value);
}

void GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(Ref<String> leaderboardID, int32_t timeScope)
{
    // The signature has System.Int32 where scripts pass a TimeScope; the caller has already
    // converted it.
    static constinit api::InternalCall<void(System::Object*, int32_t)> call(
        GAME_CENTER_BINDING("Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)"));
    call(leaderboardID.Object(), timeScope);
}
} // namespace TolvaEngine::SocialPlatforms::GameCenter
