/*
 * Turns script requests for Game Center into calls on the platform's framework classes, and the
 * answers into script calls. A request usually looks up its class, wraps the script's callback in
 * shared ownership, and lets the framework's completion carry it until the answer comes. Answers
 * leave by two routes: Immediate invokes the script on the current thread, while Queue stores the
 * call for DeliverQueuedCallbacks. List loads send a clear call with the count, then entries by
 * index, and announce the end after the last image has answered. The queue, the stored user image
 * and the achievement cache are guarded by separate mutexes, because completions may touch them
 * while scripts make new requests.
 */
#include "shell/gamecenter/GameCenterBridge.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>

#include "apple/ObjectFormat.h"
#include "apple/PlatformLog.h"
#include "objects/application/ApplicationPause.h"

namespace
{
// The framework's classes, looked up together on the first request for any of them and kept.
constexpr const char* kClassNames[] = {"GKScore",  "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
                                       "GKPlayer", "GKGameCenterViewController", "GKLocalPlayer"};
constexpr size_t kClassCount = sizeof(kClassNames) / sizeof(kClassNames[0]);
std::once_flag gClassesLoaded;
// Parallel to kClassNames: entry i belongs to name i. A null entry, before or after the load, is
// what callers take as the class being absent.
gk::Framework* gClasses[kClassCount] = {};

// Guards creating and dropping gBridge, not the use of the bridge itself.
std::mutex gBridgeMutex;
std::unique_ptr<GameCenterBridge> gBridge;

constexpr int32_t kTimeScopeAllTime = 2;

// No error gives an empty optional, not an empty string, so a call can carry "no message" as a
// state of its own.
std::optional<std::string> Message(const gk::MaybeError& error)
{
    return error ? std::optional<std::string>(error->localizedDescription) : std::nullopt;
}

// Drops the fraction, so 12.9 becomes 12. Going through int64_t first keeps the conversion from
// double defined for values beyond 32 bits; the second cast then narrows to the low 32 bits.
int32_t Seconds(double secondsSince1970) { return int32_t(int64_t(secondsSince1970)); }

GameCenterScore ScoreRecord(const gk::Score& score)
{
    GameCenterScore record;
    record.leaderboardID = score.leaderboardIdentifier;
    // The 64-bit value travels as two 32-bit halves. 4294967301 (2^32 + 5) becomes low 5 and high
    // 1; -1 becomes -1 in both. The low half is raw bits, so it can read as negative and must be
    // joined as unsigned.
    record.valueLow = int32_t(uint32_t(uint64_t(score.value)));
    record.valueHigh = int32_t(uint32_t(uint64_t(score.value) >> 32));
    record.date = Seconds(score.date);
    record.formattedValue = score.formattedValue;
    // The ID of the attached player object wins; the score's own playerID is used when there is no
    // player or the player has no ID.
    record.playerID = score.player && score.player->playerID ? *score.player->playerID : score.playerID;
    record.rank = score.rank;
    return record;
}

// Builds a call with no target instance. Calls aimed at one script object, as in LoadLeaderboard,
// fill in GameCenterCall directly.
GameCenterCall Call(const char* method, std::shared_ptr<GameCenterCallback> callback, std::vector<GameCenterValue> arguments)
{
    return GameCenterCall{method, std::move(callback), std::move(arguments), nullptr};
}
} // namespace

std::string GameCenterDateDescription(double secondsSince1970)
{
    const time_t seconds = time_t(secondsSince1970);
    struct tm utc = {};
    // gmtime_r breaks the time down in UTC, which is what makes the literal +0000 in the format
    // true. An input of 0 gives "1970-01-01 00:00:00 +0000", 25 characters, well within the
    // buffer.
    gmtime_r(&seconds, &utc);
    char text[40];
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

GameCenterBridge& GameCenterBridge::Instance()
{
    // The lock covers the creation only. The returned reference is used without it and stays valid
    // until ResetForTests drops the bridge.
    std::lock_guard<std::mutex> lock(gBridgeMutex);
    if (!gBridge)
        gBridge.reset(new GameCenterBridge());
    return *gBridge;
}

void GameCenterBridge::ResetForTests()
{
    std::lock_guard<std::mutex> lock(gBridgeMutex);
    gBridge.reset();
    // A once_flag cannot be rearmed, so a new one is built in its place and the next Class call
    // loads the table again. No other thread may be inside Class meanwhile, and requests still in
    // flight must have finished, since their completions captured the old bridge.
    new (&gClassesLoaded) std::once_flag();
    std::fill(std::begin(gClasses), std::end(gClasses), nullptr);
}

// Availability is decided once, here, by whether the local player class loads. This also makes the
// first Instance() call fill the whole class table.
GameCenterBridge::GameCenterBridge() { m_Available = Class("GKLocalPlayer") != nullptr; }

GameCenterBridge::~GameCenterBridge() = default;

gk::Framework* GameCenterBridge::Class(const char* name)
{
    // Threads arriving together wait here until the table is filled. After that nothing writes to
    // it outside the test reset, so the search below needs no lock.
    std::call_once(gClassesLoaded, [] {
        for (size_t i = 0; i < kClassCount; ++i)
            gClasses[i] = gk::LoadClass(kClassNames[i]);
    });
    for (size_t i = 0; i < kClassCount; ++i)
        if (strcmp(kClassNames[i], name) == 0)
            return gClasses[i];
    // A name missing from kClassNames gives the same null as a class that did not load, so a new
    // class must be added to the table before it can be requested.
    return nullptr;
}

std::shared_ptr<GameCenterCallback> GameCenterBridge::Hold(ScriptingObjectPtr callback)
{
    // Shared because completions are copied freely and one load may hand the callback to many of
    // them; it lives until the last completion or queued call holding it is gone.
    return std::make_shared<GameCenterCallback>(callback);
}

// Runs the script on whichever thread calls this, including a framework completion's. Do not hold
// m_StateMutex or m_CacheMutex across it: the script may come straight back into a method that
// locks them.
void GameCenterBridge::Immediate(GameCenterCall call) { GetGameCenterScripts().Invoke(call); }

void GameCenterBridge::Queue(GameCenterCall call)
{
    // May be called from any thread. Calls are appended and taken from the front, so a sequence
    // queued by one completion keeps its order.
    std::lock_guard<std::recursive_mutex> lock(m_QueueMutex);
    m_Queue.push_back(std::move(call));
}

void GameCenterBridge::DeliverQueuedCallbacks()
{
    // One call is delivered per run, so three queued calls take three runs. The call is moved into
    // a local declared outside the locked block so that it survives the unlock.
    std::optional<GameCenterCall> call;
    {
        std::lock_guard<std::recursive_mutex> lock(m_QueueMutex);
        if (m_Queue.empty())
            return;
        call.emplace(std::move(m_Queue.front()));
        m_Queue.pop_front();
    }
    // Outside the lock: the script may start requests whose answers queue from other threads.
    Immediate(std::move(*call));
}

size_t GameCenterBridge::GetQueuedCallCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_QueueMutex);
    return m_Queue.size();
}

GameCenterTexture GameCenterBridge::PhotoTexture(const std::optional<gk::Image>& photo, const gk::MaybeError& error)
{
    // An image is used whenever there is one, even beside an error. Without one, an error gives a
    // placeholder, while "no error and no photo" passes null to FromImage and leaves the result to
    // it.
    GameCenterTextures& textures = GetGameCenterTextures();
    if (error)
        return photo ? textures.FromImage(&*photo) : textures.NewPlaceholder();
    return textures.FromImage(photo ? &*photo : nullptr);
}

// ---- Players ------------------------------------------------------------------------------

void GameCenterBridge::Authenticate()
{
    // There are three ways out: no support answers 0 with a message at once, an already signed-in
    // player answers 1 at once, and otherwise a handler is installed whose answer is queued later.
    gk::Framework* local = Class("GKLocalPlayer");
    if (!m_Available || local == nullptr)
    {
        Immediate(Call("AuthenticateCallbackWrapper", nullptr, {int32_t(0), std::optional<std::string>("GameCenter is not supported")}));
        return;
    }
    if (local->IsAuthenticated())
    {
        Immediate(Call("AuthenticateCallbackWrapper", nullptr, {int32_t(1), std::optional<std::string>()}));
        return;
    }
    // The handler can run more than once for one sign-in. A run with a login view only takes the
    // focus away and reports nothing; the outcome comes with a later run.
    local->SetAuthenticateHandler([this, local](bool loginView, gk::MaybeError error) {
        if (loginView)
        {
            m_LoginShown = true;
            SendApplicationFocus(false);
            return;
        }
        // Reads and clears the flag in one step, so the focus is given back once per shown login
        // view, and not at all when sign-in finished without one.
        if (m_LoginShown.exchange(false))
            SendApplicationFocus(true);
        // The player's state decides the outcome, not the error. A failed sign-in without an error
        // is therefore reported as 0 with no message.
        if (!local->IsAuthenticated())
        {
            Queue(Call("AuthenticateCallbackWrapper", nullptr, {int32_t(0), Message(error)}));
            return;
        }
        // Success is announced only after the photo request has answered, so a script that asks
        // for UserImage in its callback finds the stored image. A photo error does not turn the
        // sign-in into a failure.
        local->LoadPhoto(nullptr, [this](std::optional<gk::Image> photo, gk::MaybeError photoError) {
            const GameCenterTexture texture = PhotoTexture(photo, photoError);
            {
                // The texture is made before this lock and the call is queued after it; only the
                // two fields that must change together are set inside.
                std::lock_guard<std::mutex> lock(m_StateMutex);
                m_LocalUserImage = texture;
                m_LocalUserImageIsPlaceholder = false;
            }
            Queue(Call("AuthenticateCallbackWrapper", nullptr, {int32_t(1), std::optional<std::string>()}));
        });
    });
}

bool GameCenterBridge::Authenticated()
{
    gk::Framework* local = Class("GKLocalPlayer");
    return m_Available && local != nullptr && local->IsAuthenticated();
}

std::string GameCenterBridge::UserName()
{
    gk::Framework* local = Class("GKLocalPlayer");
    // A missing class, no support and an unset alias all give an empty string.
    return m_Available && local != nullptr ? local->LocalAlias().value_or("") : std::string();
}

std::string GameCenterBridge::UserID()
{
    gk::Framework* local = Class("GKLocalPlayer");
    return m_Available && local != nullptr ? local->LocalPlayerID().value_or("") : std::string();
}

bool GameCenterBridge::Underage()
{
    gk::Framework* local = Class("GKLocalPlayer");
    return m_Available && local != nullptr && local->IsUnderage();
}

GameCenterTexture GameCenterBridge::UserImage()
{
    GameCenterTextures& textures = GetGameCenterTextures();
    // Held across both the check and the replacement, so two callers cannot each make a
    // placeholder. Authenticated() takes no bridge mutex, which makes it fine to call under this
    // one.
    std::lock_guard<std::mutex> lock(m_StateMutex);
    // The stored image may have been destroyed by the scripts since it was stored. A signed-in
    // player's photo is theirs only while they are signed in; a placeholder serves every request
    // until it is replaced, so that asking before sign-in does not make a texture each time.
    if ((m_LocalUserImageIsPlaceholder || Authenticated()) && m_LocalUserImage && textures.Exists(m_LocalUserImage))
        return m_LocalUserImage;
    m_LocalUserImage = textures.NewPlaceholder();
    m_LocalUserImageIsPlaceholder = true;
    return m_LocalUserImage;
}

void GameCenterBridge::LoadFriends(ScriptingObjectPtr callback)
{
    std::shared_ptr<GameCenterCallback> held = Hold(callback);
    // Every path of the load ends in this call with 1, so the value does not tell a missing class
    // or a failed load from a full list.
    Completion done = [this, held] { Queue(Call("TriggerFriendsCallbackWrapper", held, {int32_t(1)})); };
    gk::Framework* local = Class("GKLocalPlayer");
    if (local == nullptr)
    {
        done();
        return;
    }
    // Where the framework can load friends as players, they go straight to ProcessUsers. Otherwise
    // only IDs come back, and LoadUserIDs has to turn them into players first.
    if (local->RespondsToLoadFriendPlayers())
    {
        local->LoadFriendPlayers([this, done](std::vector<gk::Player> players, gk::MaybeError) {
            ProcessUsers(players, true, done, [](const gk::Player&) { return true; });
        });
        return;
    }
    local->LoadFriendIDs([this, done](std::vector<std::string> ids, gk::MaybeError) { LoadUserIDs(ids, true, done); });
}

void GameCenterBridge::LoadUsers(const std::vector<std::string>& userIDs, ScriptingObjectPtr callback)
{
    std::shared_ptr<GameCenterCallback> held = Hold(callback);
    LoadUserIDs(userIDs, false, [this, held] { Queue(Call("TriggerUsersCallbackWrapper", held, {})); });
}

void GameCenterBridge::LoadUserIDs(const std::vector<std::string>& ids, bool friends, Completion completion)
{
    gk::Framework* players = Class("GKPlayer");
    // The completion still runs, but no ClearUsers or ClearFriends call is sent, so the scripts'
    // list is left as it was. The same holds for an error or an empty answer below.
    if (ids.empty() || players == nullptr)
    {
        completion();
        return;
    }
    players->LoadPlayers(ids, [this, friends, completion](std::vector<gk::Player> loaded, gk::MaybeError error) {
        if (loaded.empty() || error)
        {
            completion();
            return;
        }
        if (friends)
        {
            ProcessUsers(loaded, true, completion, [](const gk::Player&) { return true; });
            return;
        }
        // Players loaded by ID must still be marked as friends or not. With a loadable friend list
        // the two lists are compared by ID; without it each player's own isFriend flag is used.
        gk::Framework* local = Class("GKLocalPlayer");
        if (local != nullptr && local->RespondsToLoadFriendPlayers())
        {
            // An error here is not looked at: whatever list arrives is compared, and an empty one
            // marks every user as not a friend.
            local->LoadFriendPlayers([this, loaded, completion](std::vector<gk::Player> friendList, gk::MaybeError) {
                ProcessNonFriendUsers(loaded, completion, friendList);
            });
            return;
        }
        ProcessUsers(loaded, false, completion, [](const gk::Player& player) { return player.isFriend; });
    });
}

void GameCenterBridge::ProcessNonFriendUsers(const std::vector<gk::Player>& players, Completion completion,
                                             const std::vector<gk::Player>& friends)
{
    // Friends without an ID are left out, and a user without an ID does not match. Users a, b, c
    // with the single friend b are marked 0, 1, 0.
    std::set<std::string> friendIDs;
    for (const gk::Player& player : friends)
        if (player.playerID)
            friendIDs.insert(*player.playerID);
    ProcessUsers(players, false, std::move(completion), [friendIDs](const gk::Player& player) {
        return player.playerID && friendIDs.count(*player.playerID) != 0;
    });
}

void GameCenterBridge::ProcessUsers(const std::vector<gk::Player>& players, bool friends, Completion completion,
                                    FriendTest isFriend)
{
    const int32_t count = int32_t(players.size());
    // Sent at once and before any entry, with the number of entries to come. The entries below use
    // Immediate too; queueing this call would let it arrive after them and clear them.
    Immediate(Call(friends ? "ClearFriends" : "ClearUsers", nullptr, {count}));
    if (count == 0)
    {
        completion();
        return;
    }
    // One counter per load: overlapping loads each fire their completion once, after their
    // own photos.
    auto arrived = std::make_shared<std::atomic<int32_t>>(0);
    gk::Framework* photos = Class("GKLocalPlayer");
    for (int32_t i = 0; i < count; ++i)
    {
        const gk::Player& player = players[size_t(i)];
        GameCenterUserProfile profile;
        profile.userName = player.alias;
        profile.userID = player.playerID;
        profile.isFriend = isFriend(player) ? 1 : 0;
        // The profile is sent with a placeholder, so the entry has an image until SetFriendImage
        // or SetUserImage replaces it under the same index.
        profile.image = GetGameCenterTextures().NewPlaceholder();
        Immediate(Call(friends ? "SetFriends" : "SetUser", nullptr, {profile, i}));
        auto photoArrived = [this, friends, i, count, arrived, completion](std::optional<gk::Image> photo, gk::MaybeError error) {
            Immediate(Call(friends ? "SetFriendImage" : "SetUserImage", nullptr, {PhotoTexture(photo, error), i}));
            // fetch_add returns the old value, so with three photos the sums are 1, 2 and 3 and
            // only the last arrival completes, in whatever order they come. Failed photos must
            // count too, or the completion would not fire.
            if (arrived->fetch_add(1) + 1 == count)
                completion();
        };
        // Without the class the callback is run in place with an error: the entry gets another
        // placeholder, and the last pass of the loop fires the completion.
        if (photos != nullptr)
            photos->LoadPhoto(&player, photoArrived);
        else
            photoArrived(std::nullopt, gk::Error{""});
    }
}

// ---- Achievements -------------------------------------------------------------------------

void GameCenterBridge::LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    std::shared_ptr<GameCenterCallback> held = Hold(callback);
    gk::Framework* descriptions = Class("GKAchievementDescription");
    if (descriptions == nullptr)
    {
        // Both calls go through the queue, so the clear is delivered before the callback that
        // tells the script the list is ready.
        Queue(Call("ClearAchievementDescriptions", nullptr, {int32_t(0)}));
        Queue(Call("TriggerAchievementDescriptionCallback", held, {}));
        return;
    }
    descriptions->LoadAchievementDescriptions([this, held, descriptions](std::vector<gk::AchievementDescription> list,
                                                                         gk::MaybeError error) {
        if (error)
        {
            PlatformLog("%s", FormatObjects("Failed to load achievement descriptions %@\n", {error->localizedDescription}).c_str());
            Queue(Call("ClearAchievementDescriptions", nullptr, {int32_t(0)}));
            Queue(Call("TriggerAchievementDescriptionCallback", held, {}));
            return;
        }
        const int32_t count = int32_t(list.size());
        // Immediate, because the descriptions set below are sent immediately as well and must find
        // the list already cleared for this count.
        Immediate(Call("ClearAchievementDescriptions", nullptr, {count}));
        if (count == 0)
        {
            Queue(Call("TriggerAchievementDescriptionCallback", held, {}));
            return;
        }
        // One counter per load, as for player photos.
        auto arrived = std::make_shared<std::atomic<int32_t>>(0);
        for (int32_t i = 0; i < count; ++i)
        {
            const gk::AchievementDescription& d = list[size_t(i)];
            // The texture starts out empty and is filled in later, by index, when the image
            // arrives.
            GameCenterAchievementDescription record{d.identifier, d.title, GameCenterTexture{}, d.achievedDescription,
                                                    d.unachievedDescription, d.hidden ? 1 : 0, d.maximumPoints};
            Immediate(Call("SetAchievementDescription", nullptr, {record, i}));
            descriptions->LoadDescriptionImage(d, [this, held, i, count, arrived](std::optional<gk::Image> image,
                                                                                  gk::MaybeError imageError) {
                // A failed image sends nothing, so the entry keeps its empty texture, but it is
                // still counted below. With two descriptions and one failure, the second answer of
                // either kind triggers the callback.
                if (!imageError)
                    Immediate(Call("SetAchievementDescriptionImage", nullptr,
                                   {GetGameCenterTextures().FromImage(image ? &*image : nullptr), i}));
                if (arrived->fetch_add(1) + 1 == count)
                    Queue(Call("TriggerAchievementDescriptionCallback", held, {}));
            });
        }
    });
}

void GameCenterBridge::LoadAchievements(ScriptingObjectPtr callback)
{
    std::shared_ptr<GameCenterCallback> held = Hold(callback);
    gk::Framework* achievements = Class("GKAchievement");
    if (achievements == nullptr)
    {
        Immediate(Call("AchievementCallbackWrapper", held, {std::vector<GameCenterAchievement>()}));
        return;
    }
    achievements->LoadAchievements([this, held](std::vector<gk::Achievement> list, gk::MaybeError error) {
        std::vector<GameCenterAchievement> records;
        // On an error the cache keeps what it had and the script receives an empty list.
        if (error)
            PlatformLog("%s", FormatObjects("Failed to load achievements %@\n", {error->localizedDescription}).c_str());
        else
        {
            // Built aside and moved in whole under the lock, so other threads see the old cache or
            // the complete new one. If an identifier occurs twice, the cache keeps the later entry
            // while the script's list gets both.
            std::map<std::string, gk::Achievement> cache;
            for (size_t i = 0; i < list.size(); ++i)
            {
                const gk::Achievement& a = list[i];
                PlatformLog("Nr %d: %s - %d - %s", int(i), a.identifier.c_str(), a.completed ? 1 : 0,
                            GameCenterDateDescription(a.lastReportedDate).c_str());
                cache[a.identifier] = a;
                records.push_back(GameCenterAchievement{a.identifier, a.percentComplete, a.completed ? 1 : 0, a.hidden ? 1 : 0,
                                                        Seconds(a.lastReportedDate)});
            }
            // Its scope ends with this branch, so the mutex is free before the Immediate call
            // below, where the script may call ReportProgress and lock it again.
            std::lock_guard<std::mutex> lock(m_CacheMutex);
            m_AchievementCache = std::move(cache);
        }
        Immediate(Call("AchievementCallbackWrapper", held, {std::move(records)}));
    });
}

void GameCenterBridge::ReportProgress(const std::string& identifier, double progress, ScriptingObjectPtr callback)
{
    std::shared_ptr<GameCenterCallback> held = Hold(callback);
    ProgressDone done = [this, held](int32_t success) { Queue(Call("ProgressCallbackWrapper", held, {success})); };
    {
        std::unique_lock<std::mutex> lock(m_CacheMutex);
        if (m_AchievementCache)
        {
            // ReportProgressWithCache locks the same mutex itself, and a std::mutex must not be
            // locked twice by one thread.
            lock.unlock();
            ReportProgressWithCache(progress, identifier, done);
            return;
        }
    }
    gk::Framework* achievements = Class("GKAchievement");
    if (achievements == nullptr)
    {
        done(0);
        return;
    }
    // The first report loads the player's existing achievements, so that the new progress is
    // compared with what was already reached. If that fails the cache stays unset, and the next
    // report tries the load again.
    achievements->LoadAchievements([this, identifier, progress, done](std::vector<gk::Achievement> list, gk::MaybeError error) {
        if (error)
        {
            done(0);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_CacheMutex);
            // Checked again because another load may have filled the cache while this one was
            // under way. Replacing it would lose progress recorded there since.
            if (!m_AchievementCache)
            {
                m_AchievementCache.emplace();
                for (const gk::Achievement& a : list)
                    (*m_AchievementCache)[a.identifier] = a;
            }
        }
        ReportProgressWithCache(progress, identifier, done);
    });
}

void GameCenterBridge::ReportProgressWithCache(double progress, const std::string& identifier, ProgressDone done)
{
    // The decision is made under the lock and a copy is taken out, so the framework call and the
    // callback run without the mutex.
    std::optional<gk::Achievement> report;
    {
        std::lock_guard<std::mutex> lock(m_CacheMutex);
        if (!m_AchievementCache)
            m_AchievementCache.emplace();
        auto found = m_AchievementCache->find(identifier);
        if (found != m_AchievementCache->end())
        {
            gk::Achievement& cached = found->second;
            // Progress never goes back, and a completed achievement is not reported again.
            if (cached.percentComplete < 100 && cached.percentComplete < progress)
            {
                cached.showsCompletionBanner = m_ShowCompletionBanner;
                // The cache moves ahead before the framework answers, so an overlapping report of
                // the same value is not sent a second time.
                cached.percentComplete = progress;
                report = cached;
            }
        }
        else
        {
            // An achievement not yet in the cache is reported whatever its progress, even 0, and
            // is remembered from then on.
            gk::Achievement made;
            made.identifier = identifier;
            made.percentComplete = progress;
            made.showsCompletionBanner = m_ShowCompletionBanner;
            (*m_AchievementCache)[identifier] = made;
            report = made;
        }
    }
    gk::Framework* achievements = Class("GKAchievement");
    // 0 stands both for "nothing to send" and for a missing class; 1 is given only when the
    // framework took the report without an error.
    if (!report || achievements == nullptr)
    {
        done(0);
        return;
    }
    achievements->ReportAchievements({*report}, [done](gk::MaybeError error) { done(error ? 0 : 1); });
}

std::optional<double> GameCenterBridge::GetCachedProgress(const std::string& identifier) const
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    // Nothing is loaded here: no cache yet and an identifier not in the cache both give an empty
    // result.
    if (!m_AchievementCache)
        return std::nullopt;
    auto found = m_AchievementCache->find(identifier);
    return found != m_AchievementCache->end() ? std::optional<double>(found->second.percentComplete) : std::nullopt;
}

void GameCenterBridge::ResetAllAchievements()
{
    gk::Framework* achievements = Class("GKAchievement");
    if (achievements == nullptr)
    {
        Queue(Call("TriggerResetAchievementCallback", nullptr, {int32_t(0)}));
        return;
    }
    achievements->ResetAchievements(
        [this](gk::MaybeError error) { Queue(Call("TriggerResetAchievementCallback", nullptr, {int32_t(error ? 0 : 1)})); });
}

// ---- Leaderboards -------------------------------------------------------------------------

void GameCenterBridge::ReportScore(int64_t score, const std::string& leaderboardID, ScriptingObjectPtr callback)
{
    std::shared_ptr<GameCenterCallback> held = Hold(callback);
    gk::Framework* scores = Class("GKScore");
    if (scores == nullptr)
    {
        Queue(Call("ScoreCallbackWrapper", held, {int32_t(0)}));
        return;
    }
    gk::Score made;
    made.leaderboardIdentifier = leaderboardID;
    made.value = score;
    scores->ReportScore(made, [this, held](gk::MaybeError error) { Queue(Call("ScoreCallbackWrapper", held, {int32_t(error ? 0 : 1)})); });
}

void GameCenterBridge::LoadScores(const std::string& leaderboardID, ScriptingObjectPtr callback)
{
    gk::Leaderboard top;
    top.identifier = leaderboardID;
    top.timeScope = kTimeScopeAllTime;
    // A range starting at rank 1 with length 1 asks for the top score alone. No leaderboard record
    // is passed, so the answer arrives through ScoreLoaderCallbackWrapper.
    top.rangeLocation = 1;
    top.rangeLength = 1;
    LoadLeaderboard(top, {}, Hold(callback));
}

void GameCenterBridge::LoadLeaderboard(const gk::Leaderboard& leaderboard, std::shared_ptr<GcLeaderboardRecord::State> record,
                                       std::shared_ptr<GameCenterCallback> callback)
{
    gk::Framework* boards = Class("GKLeaderboard");
    // Serves two kinds of request. With a record, the results are written into the script's
    // leaderboard object and its callback gets 1 or 0. Without one, the scores go straight to the
    // callback, as an empty list on failure.
    auto finish = [this, record, callback](gk::LeaderboardScores result, gk::MaybeError error) {
        std::vector<GameCenterScore> records;
        if (error)
        {
            PlatformLog("%s", FormatObjects("Failed to load scores %@\n", {error->localizedDescription}).c_str());
            if (record != nullptr)
                Queue(Call("LeaderboardCallbackWrapper", callback, {int32_t(0)}));
        }
        else
        {
            for (size_t i = 0; i < result.scores.size(); ++i)
            {
                records.push_back(ScoreRecord(result.scores[i]));
                PlatformLog("Nr %d: %s - %s - %s", int(i), records.back().playerID.c_str(), records.back().formattedValue.c_str(),
                            GameCenterDateDescription(result.scores[i].date).c_str());
            }
        }
        if (record != nullptr)
        {
            record->loading = false;
            if (error)
                return;
            // The record holds the script object weakly, so it is resolved only now, and this one
            // holder is shared by the calls below.
            auto instance = std::make_shared<GameCenterCallback>(record->object.Resolve());
            Immediate(GameCenterCall{"SetScores", nullptr, {records}, instance});
            if (result.localPlayerScore)
                Immediate(GameCenterCall{"SetLocalScore", nullptr, {ScoreRecord(*result.localPlayerScore)}, instance});
            Immediate(GameCenterCall{"SetMaxRange", nullptr, {result.maxRange}, instance});
            Immediate(GameCenterCall{"SetTitle", nullptr, {std::optional<std::string>(result.title)}, instance});
            // The setters above run at once and this call is queued last, so the callback finds
            // the scores, range and title already set.
            Queue(Call("LeaderboardCallbackWrapper", callback, {int32_t(1)}));
            return;
        }
        Immediate(Call("ScoreLoaderCallbackWrapper", callback, {std::move(records)}));
    };
    if (boards == nullptr)
    {
        // Goes through the same completion as a failed load, so both kinds of request still get
        // their answer.
        finish(gk::LeaderboardScores(), gk::Error{"GameCenter is not supported"});
        return;
    }
    if (record != nullptr)
        record->loading = true;
    boards->LoadScores(leaderboard, finish);
}

void GameCenterBridge::LoadLeaderboardScores(GcLeaderboardRecord*& record, ScriptingObjectPtr leaderboardObject,
                                             const std::string& identifier, int32_t firstRank, int32_t count,
                                             const std::optional<std::vector<std::string>>& userIDs, int32_t playerScope,
                                             int32_t timeScope, ScriptingObjectPtr callback)
{
    // Any earlier record behind the caller's pointer is freed before the new one takes its place;
    // a null pointer is fine.
    Dispose(record);
    record = new GcLeaderboardRecord();
    record->state->object.AcquireWeak(leaderboardObject);
    // The completions hold the shared state, not the record. The caller may Dispose the record
    // during a load, and the late answer still has valid memory to write to.
    std::shared_ptr<GcLeaderboardRecord::State> target = record->state;
    std::shared_ptr<GameCenterCallback> held = Hold(callback);
    auto made = [this, target, held, identifier, firstRank, count, playerScope, timeScope](std::vector<gk::Player> players) {
        gk::Leaderboard board;
        board.players = std::move(players);
        board.identifier = identifier;
        board.timeScope = timeScope;
        board.playerScope = playerScope;
        board.rangeLocation = firstRank;
        board.rangeLength = count;
        target->leaderboard = board;
        LoadLeaderboard(board, target, held);
    };
    gk::Framework* players = Class("GKPlayer");
    // Without user IDs the board is made with no players, leaving the scopes and the rank range to
    // select the scores.
    if (!userIDs || players == nullptr)
    {
        made({});
        return;
    }
    players->LoadPlayers(*userIDs, [made](std::vector<gk::Player> loaded, gk::MaybeError error) {
        if (error)
        {
            PlatformLog("%s", FormatObjects("Failed to init leaderboard with player ids %@\n", {error->localizedDescription}).c_str());
            // A failed player load does not end the request: it goes on as if no IDs had been
            // given.
            loaded.clear();
        }
        made(std::move(loaded));
    });
}

bool GameCenterBridge::Loading(const GcLeaderboardRecord* record) { return record != nullptr && record->state->loading.load(); }

void GameCenterBridge::Dispose(GcLeaderboardRecord*& record)
{
    // Takes the pointer by reference and nulls it, so a second call does nothing and Loading then
    // answers false.
    delete record;
    record = nullptr;
}

void GameCenterBridge::ShowAchievementsUI() { ShowGameCenterView(1, std::nullopt, std::nullopt); }

// No particular board: the all-time scope is asked for, and not applied without a board.
void GameCenterBridge::ShowLeaderboardUI() { ShowGameCenterView(0, std::nullopt, kTimeScopeAllTime); }

void GameCenterBridge::ShowSpecificLeaderboardUI(const std::string& leaderboardID, int32_t timeScope)
{
    ShowGameCenterView(0, leaderboardID, timeScope);
}

void GameCenterBridge::ShowGameCenterView(int32_t viewState, const std::optional<std::string>& leaderboard,
                                          std::optional<int32_t> timeScope)
{
    gk::Framework* views = Class("GKGameCenterViewController");
    // Leaves before the focus is touched. It is taken below only when a view has been asked for,
    // whose callback gives it back.
    if (views == nullptr)
        return;
    // A time scope belongs to a chosen leaderboard: without one the view keeps its own.
    const std::optional<int32_t> scope = leaderboard ? timeScope : std::nullopt;
    views->PresentGameCenterView(viewState, leaderboard, scope, [] { SendApplicationFocus(true); });
    SendApplicationFocus(false);
}
