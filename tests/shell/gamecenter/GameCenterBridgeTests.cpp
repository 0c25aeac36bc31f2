// The Game Center bridge over a fake framework whose completions run on a worker thread
// (errors on request), with recorded script calls and stand-in textures; and without any
// framework, as on this platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "apple/ObjectFormat.h"
#include "shell/gamecenter/GameCenterBridge.h"
#include "support/LogCapture.h"

namespace
{
// Completions wait until the test lets them run, each batch on a worker thread.
class FakeGameKit : public gk::Framework
{
public:
    bool IsAuthenticated() override { return authenticated; }
    std::optional<std::string> LocalAlias() override { return std::string("Ana"); }
    std::optional<std::string> LocalPlayerID() override { return std::string("G:1"); }
    bool IsUnderage() override { return true; }
    // Only stored. The test calls it itself, as often as it needs, to play the platform's answers.
    void SetAuthenticateHandler(std::function<void(bool, gk::MaybeError)> handler) override { authenticate = handler; }
    // Decides which of the two friend queries the bridge uses: the one for players, or the one for
    // IDs.
    bool RespondsToLoadFriendPlayers() override { return newFriendsQuery; }
    void LoadFriendPlayers(std::function<void(std::vector<gk::Player>, gk::MaybeError)> done) override
    {
        // The friends and the error are read when the completion runs and not when the query is
        // made, so a test can still change them in between.
        Later([this, done] { done(friends, Fail()); });
    }
    void LoadFriendIDs(std::function<void(std::vector<std::string>, gk::MaybeError)> done) override
    {
        std::vector<std::string> ids;
        // Friends set up by a test need a playerID here, since the optional is dereferenced
        // directly.
        for (const gk::Player& p : friends)
            ids.push_back(*p.playerID);
        Later([this, done, ids] { done(ids, Fail()); });
    }
    void LoadPhoto(const gk::Player* player, std::function<void(std::optional<gk::Image>, gk::MaybeError)> done) override
    {
        // The name is worked out now, so the completion does not depend on the player pointer
        // staying valid. A null pointer means the local player.
        const std::string who = player != nullptr ? player->alias.value_or("?") : "local";
        Later([done, who] { done(gk::Image{2, 2, "png of " + who}, std::nullopt); }, true);
    }
    void LoadPlayers(const std::vector<std::string>& ids, std::function<void(std::vector<gk::Player>, gk::MaybeError)> done) override
    {
        std::vector<gk::Player> found;
        // Only the ID "F" comes back as a friend, which lets tests see where a friend flag was
        // taken from.
        for (const std::string& id : ids)
            found.push_back(gk::Player{"alias " + id, id, id == "F"});
        Later([this, done, found] { done(found, Fail()); });
    }
    void LoadAchievements(std::function<void(std::vector<gk::Achievement>, gk::MaybeError)> done) override
    {
        // Counted so that a test can prove the cache is used instead of a second load.
        ++achievementLoads;
        Later([this, done] { done(achievements, Fail()); });
    }
    void ReportAchievements(const std::vector<gk::Achievement>& list, std::function<void(gk::MaybeError)> done) override
    {
        // Recorded when asked, whether or not the completion will report an error.
        reported.insert(reported.end(), list.begin(), list.end());
        Later([this, done] { done(Fail()); });
    }
    void ResetAchievements(std::function<void(gk::MaybeError)> done) override
    {
        Later([this, done] { done(Fail()); });
    }
    void LoadAchievementDescriptions(std::function<void(std::vector<gk::AchievementDescription>, gk::MaybeError)> done) override
    {
        Later([this, done] { done(descriptions, Fail()); });
    }
    void LoadDescriptionImage(const gk::AchievementDescription&, std::function<void(std::optional<gk::Image>, gk::MaybeError)> done) override
    {
        // Gives no image in either case. The error depends on imagesFail alone, so images can fail
        // while the descriptions themselves load.
        Later([this, done] { done(std::nullopt, imagesFail ? gk::MaybeError(gk::Error{"no image"}) : std::nullopt); }, true);
    }
    void ReportScore(const gk::Score& score, std::function<void(gk::MaybeError)> done) override
    {
        scores.push_back(score);
        Later([this, done] { done(Fail()); });
    }
    void LoadScores(const gk::Leaderboard& board, std::function<void(gk::LeaderboardScores, gk::MaybeError)> done) override
    {
        boards.push_back(board);
        Later([this, done] { done(leaderboard, Fail()); });
    }
    void PresentGameCenterView(int32_t viewState, const std::optional<std::string>& id, std::optional<int32_t> scope,
                               std::function<void()> finished) override
    {
        views.push_back({viewState, id, scope});
        // Kept without being run, so the view counts as still open.
        closeView = finished;
    }

    // Runs the waiting completions, batch after batch, each batch on a worker thread; the
    // photos and images of a batch in reverse order when asked.
    void Complete(bool reversePhotos = false)
    {
        // A completion may ask for more, as when loaded friends lead to photo requests. The loop
        // goes on until a round leaves nothing waiting.
        for (;;)
        {
            std::deque<std::pair<std::function<void()>, bool>> batch;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Taken out under the lock but run without it: a completion that calls Later locks
                // the same mutex, and holding it here would deadlock.
                batch.swap(pending);
            }
            if (batch.empty())
                return;
            // Moves the photos behind the other completions and keeps the order within both
            // groups, so the photos form one run at the end.
            if (reversePhotos)
                std::stable_partition(batch.begin(), batch.end(), [](const auto& c) { return !c.second; });
            std::vector<std::function<void()>> order;
            for (auto& c : batch)
                order.push_back(c.first);
            // The order list has the same positions as the batch, so the index of the first photo
            // fits both. Completions f, p1, p2 run as f, p2, p1. With no photo the index is the
            // size, and an empty range is reversed.
            if (reversePhotos)
            {
                auto firstPhoto = std::find_if(batch.begin(), batch.end(), [](const auto& c) { return c.second; });
                std::reverse(order.begin() + (firstPhoto - batch.begin()), order.end());
            }
            // One thread per batch keeps the completions off the test's thread but in a fixed
            // order. Capturing the list by reference works because the thread is joined before the
            // list goes away.
            std::thread worker([&order] {
                for (auto& completion : order)
                    completion();
            });
            worker.join();
        }
    }

    struct View
    {
        int32_t state;
        std::optional<std::string> id;
        std::optional<int32_t> scope;
    };
    bool authenticated = false;
    bool newFriendsQuery = true;
    bool imagesFail = false;
    // The error text for most completions; while it is empty they succeed.
    std::optional<std::string> failWith;
    std::function<void(bool, gk::MaybeError)> authenticate;
    std::vector<gk::Player> friends;
    std::vector<gk::Achievement> achievements;
    std::vector<gk::Achievement> reported;
    std::vector<gk::AchievementDescription> descriptions;
    std::vector<gk::Score> scores;
    std::vector<gk::Leaderboard> boards;
    gk::LeaderboardScores leaderboard;
    std::vector<View> views;
    std::function<void()> closeView;
    int achievementLoads = 0;

private:
    gk::MaybeError Fail() const { return failWith ? gk::MaybeError(gk::Error{*failWith}) : std::nullopt; }
    void Later(std::function<void()> completion, bool photo = false)
    {
        // Needed because requests come from the test's thread and also from completions on the
        // worker.
        std::lock_guard<std::mutex> lock(mutex);
        pending.emplace_back(std::move(completion), photo);
    }
    std::mutex mutex;
    std::deque<std::pair<std::function<void()>, bool>> pending;
};

struct Recorded
{
    std::string method;
    // Only good for a comparison with null: it does not keep the callback alive.
    const GameCenterCallback* callback;
    std::vector<GameCenterValue> arguments;
    bool onInstance;
};

class RecordingScripts : public GameCenterScripts
{
public:
    void Invoke(const GameCenterCall& call) override
    {
        // Some calls come straight from a completion on the worker thread, others from the test's
        // thread while it delivers the queue.
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(Recorded{call.method, call.callback.get(), call.arguments, call.instance != nullptr});
    }
    std::vector<Recorded> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Recorded> taken;
        // Swapping empties the record, so each Take returns only what happened since the one
        // before.
        taken.swap(calls);
        return taken;
    }
    // Goes through Take, so it uses the calls up: their arguments cannot be checked afterwards.
    std::vector<std::string> Methods()
    {
        std::vector<std::string> names;
        for (const Recorded& r : Take())
            names.push_back(r.method);
        return names;
    }
    std::mutex mutex;
    std::vector<Recorded> calls;
};

// Each texture is a new ID; an image's texture remembers the image's bytes. A destroyed
// texture no longer exists.
class StandInTextures : public GameCenterTextures
{
public:
    GameCenterTexture NewPlaceholder() override { return Make("placeholder"); }
    // The texture is named after the image's bytes, which lets a test follow a photo through to
    // the call that carries it.
    GameCenterTexture FromImage(const gk::Image* image) override { return Make(image != nullptr ? image->pngData : "empty"); }
    bool Exists(GameCenterTexture texture) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return made.count(texture.instanceID) != 0;
    }
    // Called by tests in the part of a script that destroys a texture the bridge still remembers.
    void Destroy(GameCenterTexture texture)
    {
        std::lock_guard<std::mutex> lock(mutex);
        made.erase(texture.instanceID);
    }
    std::string Name(GameCenterTexture texture)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = made.find(texture.instanceID);
        // A destroyed or unknown texture gives "(none)" instead of an error.
        return found != made.end() ? found->second : "(none)";
    }
    std::string Name(const GameCenterValue& value) { return Name(std::get<GameCenterTexture>(value)); }

private:
    GameCenterTexture Make(std::string name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // IDs count up from 1 and are not used again, so a destroyed texture can never be mistaken
        // for a newer one.
        made[++last] = std::move(name);
        return GameCenterTexture{last};
    }
    std::mutex mutex;
    int32_t last = 0;
    std::map<int32_t, std::string> made;
};

// std::get throws when the value holds another type, so a wrong argument type fails the test too.
int32_t Int(const GameCenterValue& v) { return std::get<int32_t>(v); }
std::optional<std::string> Text(const GameCenterValue& v) { return std::get<std::optional<std::string>>(v); }

class GameCenter : public testing::Test
{
protected:
    void SetUp() override
    {
        // The bridge is shared by the whole process, so state left by an earlier test must go
        // before the new scripts and textures are set.
        GameCenterBridge::ResetForTests();
        SetGameCenterScripts(&scripts);
        SetGameCenterTextures(&textures);
    }
    void TearDown() override
    {
        GameCenterBridge::ResetForTests();
        // The fake, the scripts and the textures are members of the fixture. The global pointers
        // to them must be cleared before they are destroyed.
        gk::InstallFramework(nullptr);
        SetGameCenterScripts(nullptr);
        SetGameCenterTextures(nullptr);
    }
    GameCenterBridge& WithFramework()
    {
        // Installed before the bridge is first used, because the bridge looks for a framework once
        // and keeps the result.
        gk::InstallFramework(&kit);
        return GameCenterBridge::Instance();
    }
    // Every queued call, one frame each.
    std::vector<std::string> DeliverAll(GameCenterBridge& bridge)
    {
        std::vector<std::string> delivered;
        while (bridge.GetQueuedCallCount() > 0)
        {
            bridge.DeliverQueuedCallbacks();
            // Takes whatever has been recorded, so direct calls a test has not yet taken would
            // appear in front of the delivered ones.
            for (const std::string& m : scripts.Methods())
                delivered.push_back(m);
        }
        return delivered;
    }

    FakeGameKit kit;
    RecordingScripts scripts;
    StandInTextures textures;
};
} // namespace

TEST_F(GameCenter, WithoutTheFrameworkEveryAnswerIsNotAvailable)
{
    GameCenterBridge& bridge = GameCenterBridge::Instance();
    EXPECT_FALSE(bridge.IsAvailable());
    bridge.Authenticate();
    // The refusal arrives inside Authenticate itself, with no frame delivered: argument 0 is the
    // success flag, argument 1 the text.
    std::vector<Recorded> calls = scripts.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "AuthenticateCallbackWrapper");
    EXPECT_EQ(Int(calls[0].arguments[0]), 0);
    EXPECT_EQ(Text(calls[0].arguments[1]), "GameCenter is not supported");
    EXPECT_FALSE(bridge.Authenticated());
    EXPECT_EQ(bridge.UserName(), "");
    EXPECT_EQ(bridge.UserID(), "");
    EXPECT_FALSE(bridge.Underage());
    // Before authentication one placeholder serves every request until it is destroyed.
    const GameCenterTexture first = bridge.UserImage();
    EXPECT_TRUE(first);
    EXPECT_EQ(bridge.UserImage(), first);
    textures.Destroy(first);
    const GameCenterTexture second = bridge.UserImage();
    EXPECT_NE(second, first);
    EXPECT_EQ(bridge.UserImage(), second);
    // Loads still reach their callbacks, with nothing.
    bridge.LoadFriends(nullptr);
    bridge.ReportProgress("a", 50, nullptr);
    // Both callbacks wait in the queue, unlike the refused authentication, and come out in the
    // order of the requests.
    EXPECT_EQ(DeliverAll(bridge), (std::vector<std::string>{"TriggerFriendsCallbackWrapper", "ProgressCallbackWrapper"}));
    // A framework installed later is not seen: the lookup is made once.
    gk::InstallFramework(&kit);
    EXPECT_FALSE(bridge.Authenticated());
}

TEST_F(GameCenter, AuthenticationThroughTheLoginViewThenAtOnce)
{
    GameCenterBridge& bridge = WithFramework();
    ASSERT_TRUE(bridge.IsAvailable());
    bridge.Authenticate();
    // Authenticate only registers the handler. What happens next depends on the calls the test
    // makes to it.
    ASSERT_TRUE(kit.authenticate);
    // true stands for a login view to be shown. That is no result yet, so no callback is queued
    // for it.
    kit.authenticate(true, std::nullopt);
    EXPECT_TRUE(bridge.IsLoginViewShown());
    // Set before the handler is called again, so the bridge finds the player signed in when the
    // view goes away.
    kit.authenticated = true;
    kit.authenticate(false, std::nullopt);
    EXPECT_FALSE(bridge.IsLoginViewShown());
    kit.Complete(); // the photo
    // The photo has arrived and the result is queued, but nothing reaches the scripts before a
    // frame delivers it.
    EXPECT_TRUE(scripts.Take().empty());
    ASSERT_EQ(bridge.GetQueuedCallCount(), 1u);
    bridge.DeliverQueuedCallbacks();
    std::vector<Recorded> calls = scripts.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "AuthenticateCallbackWrapper");
    EXPECT_EQ(Int(calls[0].arguments[0]), 1);
    // Success carries no text at all, not an empty one.
    EXPECT_EQ(Text(calls[0].arguments[1]), std::nullopt);
    const GameCenterTexture photo = bridge.UserImage();
    EXPECT_EQ(textures.Name(photo), "png of local");
    // The same texture is handed out again; a second request does not make another.
    EXPECT_EQ(bridge.UserImage(), photo);
    kit.authenticated = false;
    EXPECT_NE(bridge.UserImage(), photo) << "a signed-out player's photo is not handed out";
    kit.authenticated = true;
    // The scripts destroyed the photo: a new placeholder takes its place and is kept.
    textures.Destroy(photo);
    const GameCenterTexture placeholder = bridge.UserImage();
    EXPECT_EQ(textures.Name(placeholder), "placeholder");
    EXPECT_EQ(bridge.UserImage(), placeholder);
    EXPECT_EQ(bridge.UserName(), "Ana");
    EXPECT_EQ(bridge.UserID(), "G:1");
    EXPECT_TRUE(bridge.Underage());

    // Again after success: answered at once, without the queue.
    bridge.Authenticate();
    // The player is already signed in, so the answer is with the scripts before Authenticate
    // returns.
    EXPECT_EQ(bridge.GetQueuedCallCount(), 0u);
    calls = scripts.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Int(calls[0].arguments[0]), 1);
}

TEST_F(GameCenter, AFailedAuthenticationReportsThePlatformsText)
{
    GameCenterBridge& bridge = WithFramework();
    bridge.Authenticate();
    // No view to show, an error and nobody signed in: this ends the attempt, and the error's text
    // is passed on unchanged.
    kit.authenticate(false, gk::Error{"The user cancelled."});
    bridge.DeliverQueuedCallbacks();
    std::vector<Recorded> calls = scripts.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Int(calls[0].arguments[0]), 0);
    EXPECT_EQ(Text(calls[0].arguments[1]), "The user cancelled.");
}

TEST_F(GameCenter, ThreeFriendsArriveInOrderAndTheirPhotosAsTheyCome)
{
    for (const char* id : {"A", "B", "C"})
        kit.friends.push_back(gk::Player{std::string("alias ") + id, std::string(id), true});
    // The two friend queries must look the same to the scripts, so one set of checks serves both
    // rounds.
    for (bool newQuery : {true, false})
    {
        SCOPED_TRACE(newQuery ? "friend players" : "friend IDs");
        kit.newFriendsQuery = newQuery;
        GameCenterBridge& bridge = WithFramework();
        bridge.LoadFriends(nullptr);
        kit.Complete(true);
        std::vector<Recorded> calls = scripts.Take();
        // One ClearFriends, three SetFriends and three SetFriendImage, all made directly from the
        // completions.
        ASSERT_EQ(calls.size(), 7u);
        EXPECT_EQ(calls[0].method, "ClearFriends");
        // ClearFriends carries the number of friends to come, so the scripts can make room before
        // the entries arrive.
        EXPECT_EQ(Int(calls[0].arguments[0]), 3);
        for (int i = 0; i < 3; ++i)
        {
            const Recorded& set = calls[size_t(1 + i)];
            EXPECT_EQ(set.method, "SetFriends");
            const auto& profile = std::get<GameCenterUserProfile>(set.arguments[0]);
            EXPECT_EQ(profile.userID, std::string(1, char('A' + i)));
            // In the friend ID round the fake's LoadPlayers marks only "F" as a friend. A 1 for A,
            // B and C therefore comes from the bridge and not from the loaded player.
            EXPECT_EQ(profile.isFriend, 1);
            // The photo is not there yet, so the profile goes out with a placeholder that
            // SetFriendImage replaces later.
            EXPECT_EQ(textures.Name(profile.image), "placeholder");
            EXPECT_EQ(Int(set.arguments[1]), i);
        }
        // The photos arrived last first.
        for (int k = 0; k < 3; ++k)
        {
            const Recorded& image = calls[size_t(4 + k)];
            EXPECT_EQ(image.method, "SetFriendImage");
            // A photo carries its friend's place and not its place of arrival: the first to
            // arrive, k = 0, belongs to index 2, which is "C".
            EXPECT_EQ(Int(image.arguments[1]), 2 - k);
            EXPECT_EQ(textures.Name(image.arguments[0]), std::string("png of alias ") + char('C' - k));
        }
        // A single trigger stands for the whole load, however many photos it had.
        ASSERT_EQ(bridge.GetQueuedCallCount(), 1u);
        bridge.DeliverQueuedCallbacks();
        calls = scripts.Take();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, "TriggerFriendsCallbackWrapper");
        // Not null although LoadFriends was given nullptr: the bridge passes a callback object of
        // its own along.
        EXPECT_NE(calls[0].callback, nullptr);
        EXPECT_EQ(Int(calls[0].arguments[0]), 1);
        // Clears the friends and the framework lookup, so the second round starts as fresh as the
        // first.
        GameCenterBridge::ResetForTests();
    }
}

TEST_F(GameCenter, OverlappingUserLoadsEachCompleteAfterTheirOwnPhotos)
{
    GameCenterBridge& bridge = WithFramework();
    kit.newFriendsQuery = false;
    bridge.LoadUsers({"F", "G"}, nullptr);
    bridge.LoadUsers({"H"}, nullptr);
    bridge.LoadUsers({}, nullptr);
    // The empty load completes at once.
    EXPECT_EQ(bridge.GetQueuedCallCount(), 1u);
    kit.Complete(true);
    // One trigger for each of the three loads. Photos from a load that is still running do not
    // complete another one or hold it back.
    EXPECT_EQ(bridge.GetQueuedCallCount(), 3u);
    std::vector<Recorded> calls = scripts.Take();
    // Gives -1 when no SetUser call names the ID, which cannot be confused with a flag of 0 or 1.
    const auto friendFlag = [&](const char* id) {
        for (const Recorded& r : calls)
            if (r.method == "SetUser" && std::get<GameCenterUserProfile>(r.arguments[0]).userID == std::string(id))
                return std::get<GameCenterUserProfile>(r.arguments[0]).isFriend;
        return -1;
    };
    EXPECT_EQ(friendFlag("F"), 1);
    // Here the flag does come from the loaded player: "F" is a friend and "G" is not.
    EXPECT_EQ(friendFlag("G"), 0);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const Recorded& r) { return r.method == "SetUserImage"; }), 3);
}

TEST_F(GameCenter, QueuedCallbacksReachTheScriptsOnePerFrame)
{
    GameCenterBridge& bridge = WithFramework();
    // Wider than 32 bits, so a score that was cut short on its way would not match below.
    bridge.ReportScore(int64_t(1) << 40, "board", nullptr);
    bridge.ResetAllAchievements();
    kit.Complete();
    ASSERT_EQ(kit.scores.size(), 1u);
    EXPECT_EQ(kit.scores[0].value, int64_t(1) << 40);
    EXPECT_EQ(kit.scores[0].leaderboardIdentifier, "board");
    // Both completions have run, but each delivery below hands over just one call.
    ASSERT_EQ(bridge.GetQueuedCallCount(), 2u);
    bridge.DeliverQueuedCallbacks();
    EXPECT_EQ(scripts.Methods(), std::vector<std::string>{"ScoreCallbackWrapper"});
    bridge.DeliverQueuedCallbacks();
    EXPECT_EQ(scripts.Methods(), std::vector<std::string>{"TriggerResetAchievementCallback"});
    // Delivering from an empty queue does nothing.
    bridge.DeliverQueuedCallbacks();
    EXPECT_TRUE(scripts.Methods().empty());
}

TEST_F(GameCenter, ProgressIsReportedOnlyWhenItRaisesTheCachedValue)
{
    kit.achievements = {gk::Achievement{"half", 50, false, false, 0, false}, gk::Achievement{"done", 100, true, false, 0, false}};
    GameCenterBridge& bridge = WithFramework();
    // The first report loads the achievements and builds the cache.
    bridge.ReportProgress("half", 50, nullptr);
    kit.Complete();
    EXPECT_EQ(kit.achievementLoads, 1);
    struct Case
    {
        const char* id;
        double progress;
        bool reported;
        int32_t success;
        double cached;
    };
    // The rows build on one another, so their order matters. 50 equals the cached 50 and is
    // refused; 60 raises it; 55 is then below 60. An achievement the cache does not know accepts
    // its first value, 10.
    const Case cases[] = {
        {"half", 50, false, 0, 50}, {"half", 60, true, 1, 60}, {"half", 55, false, 0, 60},
        {"done", 100, false, 0, 100}, {"new", 10, true, 1, 10},
    };
    // Drops the callback of the first report, so each case finds only its own.
    DeliverAll(bridge);
    bridge.ShowDefaultAchievementBanner(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.progress));
        // The fake adds to this list and never empties it.
        kit.reported.clear();
        bridge.ReportProgress(c.id, c.progress, nullptr);
        kit.Complete();
        // A report that would not raise the value does not reach the framework at all; its
        // callback still comes, with 0.
        ASSERT_EQ(kit.reported.size(), c.reported ? 1u : 0u);
        if (c.reported)
        {
            EXPECT_EQ(kit.reported[0].percentComplete, c.progress);
            // Follows ShowDefaultAchievementBanner, which was switched on before the cases.
            EXPECT_TRUE(kit.reported[0].showsCompletionBanner);
        }
        bridge.DeliverQueuedCallbacks();
        std::vector<Recorded> calls = scripts.Take();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, "ProgressCallbackWrapper");
        EXPECT_EQ(Int(calls[0].arguments[0]), c.success);
        EXPECT_EQ(bridge.GetCachedProgress(c.id), c.cached);
    }
    // Still the load of the first report: even the unknown "new" does not trigger another.
    EXPECT_EQ(kit.achievementLoads, 1);
}

TEST_F(GameCenter, AchievementsAndDescriptionsLoadWithTheirRecordsAndLogs)
{
    // One day of 86400 seconds plus 3661, which is 1 hour, 1 minute and 1 second, gives the
    // 1970-01-02 01:01:01 in the log.
    kit.achievements = {gk::Achievement{"first", 100, true, true, 86400 + 3661, false}};
    kit.descriptions = {gk::AchievementDescription{"d1", "T1", "yes", "no", true, 10},
                        gk::AchievementDescription{"d2", "T2", "yes", "no", false, 20}};
    GameCenterBridge& bridge = WithFramework();
    LogCapture log;
    bridge.LoadAchievements(nullptr);
    kit.Complete();
    EXPECT_TRUE(log.Contains("Nr 0: first - 1 - 1970-01-02 01:01:01 +0000"));
    // The achievements go straight to the scripts without waiting for a frame.
    std::vector<Recorded> calls = scripts.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "AchievementCallbackWrapper");
    const auto& records = std::get<std::vector<GameCenterAchievement>>(calls[0].arguments[0]);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].completed, 1);
    EXPECT_EQ(records[0].hidden, 1);
    EXPECT_EQ(records[0].lastReportedDate, 86400 + 3661);
    // Loading for the scripts also fills the cache that ReportProgress compares with.
    EXPECT_EQ(bridge.GetCachedProgress("first"), 100.0);

    // Both images fail: no image calls, and the trigger still comes after the second.
    kit.imagesFail = true;
    bridge.LoadAchievementDescriptions(nullptr);
    kit.Complete();
    EXPECT_EQ(scripts.Methods(), (std::vector<std::string>{"ClearAchievementDescriptions", "SetAchievementDescription",
                                                           "SetAchievementDescription"}));
    // Delivered once for both descriptions, so a failed image counts as finished just like a
    // loaded one.
    EXPECT_EQ(DeliverAll(bridge), std::vector<std::string>{"TriggerAchievementDescriptionCallback"});

    // A failed load logs, queues an empty clear and the trigger, and keeps the cache.
    kit.failWith = "offline";
    bridge.LoadAchievementDescriptions(nullptr);
    bridge.LoadAchievements(nullptr);
    kit.Complete();
    // Each failure is one line: the text's own line end is not doubled.
    EXPECT_TRUE(log.Contains(FormatObjects("Failed to load achievement descriptions %@\n", {"offline"})));
    EXPECT_TRUE(log.Contains(FormatObjects("Failed to load achievements %@\n", {"offline"})));
    EXPECT_FALSE(log.Contains("offline\n\n"));
    // The failed achievement load still answers its callback directly. The description load has
    // called nothing yet.
    EXPECT_EQ(scripts.Methods(), std::vector<std::string>{"AchievementCallbackWrapper"});
    // After a failure the clear goes through the queue, ahead of the trigger, whereas a successful
    // load made it directly.
    EXPECT_EQ(DeliverAll(bridge), (std::vector<std::string>{"ClearAchievementDescriptions", "TriggerAchievementDescriptionCallback"}));
    EXPECT_EQ(bridge.GetCachedProgress("first"), 100.0);
}

TEST_F(GameCenter, TheTopScoreAsksForOneScoreOfAllTime)
{
    gk::Score best;
    best.leaderboardIdentifier = "board";
    // The score is passed on in two 32-bit halves: 3 in the high one and 7 in the low one.
    best.value = (int64_t(3) << 32) | 7;
    best.date = 100;
    best.formattedValue = "7 pts";
    best.player = gk::Player{"Ana", std::string("G:1"), false};
    // Used only if the player object is not preferred: the checks below expect "G:1" in both the
    // record and the log.
    best.playerID = "ignored";
    best.rank = 1;
    kit.leaderboard.scores = {best};
    GameCenterBridge& bridge = WithFramework();
    LogCapture log;
    bridge.LoadScores("board", nullptr);
    kit.Complete();
    ASSERT_EQ(kit.boards.size(), 1u);
    EXPECT_EQ(kit.boards[0].identifier, "board");
    // LoadScores takes only a board name; the bridge itself adds the time scope 2 and a range of
    // one entry starting at 1.
    EXPECT_EQ(kit.boards[0].timeScope, 2);
    EXPECT_EQ(kit.boards[0].rangeLocation, 1);
    EXPECT_EQ(kit.boards[0].rangeLength, 1);
    std::vector<Recorded> calls = scripts.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "ScoreLoaderCallbackWrapper");
    const auto& scores = std::get<std::vector<GameCenterScore>>(calls[0].arguments[0]);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].valueLow, 7);
    EXPECT_EQ(scores[0].valueHigh, 3);
    EXPECT_EQ(scores[0].playerID, "G:1");
    // 100 seconds after the start of 1970 is 00:01:40.
    EXPECT_TRUE(log.Contains("Nr 0: G:1 - 7 pts - 1970-01-01 00:01:40 +0000"));
}

TEST_F(GameCenter, ALeaderboardObjectGetsItsScoresRangeAndTitle)
{
    kit.leaderboard.scores.resize(2);
    // An empty score is enough: its presence is what makes the bridge call SetLocalScore.
    kit.leaderboard.localPlayerScore = gk::Score();
    kit.leaderboard.maxRange = 40;
    kit.leaderboard.title = "Best";
    GameCenterBridge& bridge = WithFramework();
    GcLeaderboardRecord* record = nullptr;
    // A record that does not exist yet counts as not loading.
    EXPECT_FALSE(GameCenterBridge::Loading(record));
    // Creates the record through the reference. The player IDs are looked up first, and the scores
    // are requested only when that answer is in, so the fake needs two rounds.
    bridge.LoadLeaderboardScores(record, nullptr, "board", 11, 5, std::vector<std::string>{"F"}, 1, 0, nullptr);
    kit.Complete();
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(GameCenterBridge::Loading(record));
    ASSERT_EQ(kit.boards.size(), 1u);
    EXPECT_EQ(kit.boards[0].rangeLocation, 11);
    EXPECT_EQ(kit.boards[0].rangeLength, 5);
    EXPECT_EQ(kit.boards[0].playerScope, 1);
    ASSERT_EQ(kit.boards[0].players.size(), 1u);
    std::vector<Recorded> calls = scripts.Take();
    // Four setters go directly to the leaderboard object, and the callback waits in the queue. So
    // the object is filled in before the callback tells the scripts about it.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].method, "SetScores");
    // True although no script object was passed in: the mark only says that the call is aimed at
    // an instance.
    EXPECT_TRUE(calls[0].onInstance);
    EXPECT_EQ(std::get<std::vector<GameCenterScore>>(calls[0].arguments[0]).size(), 2u);
    EXPECT_EQ(calls[1].method, "SetLocalScore");
    EXPECT_EQ(calls[2].method, "SetMaxRange");
    EXPECT_EQ(Int(calls[2].arguments[0]), 40);
    EXPECT_EQ(calls[3].method, "SetTitle");
    EXPECT_EQ(Text(calls[3].arguments[0]), "Best");
    bridge.DeliverQueuedCallbacks();
    calls = scripts.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "LeaderboardCallbackWrapper");
    EXPECT_EQ(Int(calls[0].arguments[0]), 1);
    GameCenterBridge::Dispose(record);
    // Dispose takes the pointer by reference and nulls it, so the caller cannot go on using the
    // old record.
    EXPECT_EQ(record, nullptr);
}

TEST_F(GameCenter, UnknownPlayersGiveAPlainLeaderboardAndAFailedLoadReportsFailure)
{
    kit.failWith = "offline";
    GameCenterBridge& bridge = WithFramework();
    LogCapture log;
    GcLeaderboardRecord* record = nullptr;
    // The error text is set for all loads, so both the player lookup and the scores fail.
    bridge.LoadLeaderboardScores(record, nullptr, "board", 1, 10, std::vector<std::string>{"F", "G"}, 0, 2, nullptr);
    kit.Complete();
    EXPECT_TRUE(log.Contains(FormatObjects("Failed to init leaderboard with player ids %@\n", {"offline"})));
    EXPECT_TRUE(log.Contains(FormatObjects("Failed to load scores %@\n", {"offline"})));
    ASSERT_EQ(kit.boards.size(), 1u);
    // The failed lookup does not end the load: the scores are still asked for, by board name and
    // without a player list.
    EXPECT_TRUE(kit.boards[0].players.empty());
    EXPECT_EQ(kit.boards[0].identifier, "board");
    // A failed load sets nothing on the object; only the failure reaches the callback.
    EXPECT_TRUE(scripts.Take().empty());
    bridge.DeliverQueuedCallbacks();
    std::vector<Recorded> calls = scripts.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "LeaderboardCallbackWrapper");
    EXPECT_EQ(Int(calls[0].arguments[0]), 0);
    // The loading mark is cleared after a failure too, so a script that waits for it does not wait
    // forever.
    EXPECT_FALSE(GameCenterBridge::Loading(record));
    GameCenterBridge::Dispose(record);
}

TEST_F(GameCenter, ALeaderboardRecordDisposedBeforeTheAnswerLeavesTheAnswerSafe)
{
    kit.leaderboard.scores.resize(1);
    GameCenterBridge& bridge = WithFramework();
    GcLeaderboardRecord* record = nullptr;
    // Without player IDs there is no lookup, and the score request goes out at once.
    bridge.LoadLeaderboardScores(record, nullptr, "board", 1, 10, std::nullopt, 0, 2, nullptr);
    EXPECT_TRUE(GameCenterBridge::Loading(record));
    // The score request is still waiting in the fake at this point, so its completion runs when
    // the record is already gone.
    GameCenterBridge::Dispose(record);
    EXPECT_EQ(record, nullptr);
    kit.Complete();
    std::vector<Recorded> calls = scripts.Take();
    // One call fewer than for the full leaderboard above, as no local player score was set here.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "SetScores");
    bridge.DeliverQueuedCallbacks();
    calls = scripts.Take();
    ASSERT_EQ(calls.size(), 1u);
    // The scripts are still told of the result, though their record no longer exists.
    EXPECT_EQ(calls[0].method, "LeaderboardCallbackWrapper");
}

TEST_F(GameCenter, TheLeaderboardsViewWithoutABoardIgnoresTheTimeScope)
{
    GameCenterBridge& bridge = WithFramework();
    bridge.ShowLeaderboardUI();
    bridge.ShowSpecificLeaderboardUI("board", 1);
    bridge.ShowAchievementsUI();
    ASSERT_EQ(kit.views.size(), 3u);
    // State 0 opens the leaderboards and 1 the achievements. A time scope is passed only along
    // with a named board.
    EXPECT_EQ(kit.views[0].state, 0);
    EXPECT_EQ(kit.views[0].id, std::nullopt);
    EXPECT_EQ(kit.views[0].scope, std::nullopt);
    EXPECT_EQ(kit.views[1].state, 0);
    EXPECT_EQ(kit.views[1].id, "board");
    EXPECT_EQ(kit.views[1].scope, 1);
    EXPECT_EQ(kit.views[2].state, 1);
    EXPECT_EQ(kit.views[2].scope, std::nullopt);
}
