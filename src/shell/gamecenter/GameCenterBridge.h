#pragma once
// The Game Center bridge: the scripts' GameCenterPlatform and GcLeaderboard operations over
// the game-services framework, looked up at run time (absent here unless one is installed).
// Results reach the scripts two ways: data-carrying calls at once, on whatever thread the
// framework completed on; completion callbacks through a queue that the player loop's Game
// Center step drains one entry per frame on the main thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/gamecenter/GameCenterCalls.h"

// The native record of a GcLeaderboard object: its leaderboard (none until created) and the
// managed object (weakly, so the object can still be collected and dispose of the record).
// A load in flight shares the state, so a record disposed before the framework answers
// leaves the answer something valid to land in.
struct GcLeaderboardRecord
{
    struct State
    {
        std::optional<gk::Leaderboard> leaderboard;
        std::atomic<bool> loading{false};
        ScriptingGCHandle object;
        ~State() { object.Release(); }
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

class GameCenterBridge
{
public:
    // Created on first use.
    static GameCenterBridge& Instance();
    // Drops the bridge, the framework's class lookups and the queue (tests).
    static void ResetForTests();

    bool IsAvailable() const { return m_Available; }

    // GameCenterPlatform, players.
    void Authenticate();
    bool Authenticated();
    std::string UserName();
    std::string UserID();
    bool Underage();
    GameCenterTexture UserImage();
    void LoadFriends(ScriptingObjectPtr callback);
    void LoadUsers(const std::vector<std::string>& userIDs, ScriptingObjectPtr callback);

    // GameCenterPlatform, achievements and leaderboards.
    void LoadAchievementDescriptions(ScriptingObjectPtr callback);
    void LoadAchievements(ScriptingObjectPtr callback);
    void ReportProgress(const std::string& identifier, double progress, ScriptingObjectPtr callback);
    void ResetAllAchievements();
    void ShowDefaultAchievementBanner(bool show) { m_ShowCompletionBanner = show; }
    void ShowAchievementsUI();
    void ReportScore(int64_t score, const std::string& leaderboardID, ScriptingObjectPtr callback);
    void LoadScores(const std::string& leaderboardID, ScriptingObjectPtr callback);
    void ShowLeaderboardUI();
    void ShowSpecificLeaderboardUI(const std::string& leaderboardID, int32_t timeScope);

    // GcLeaderboard. The record replaces whatever `record` held (freed first).
    void LoadLeaderboardScores(GcLeaderboardRecord*& record, ScriptingObjectPtr leaderboardObject, const std::string& identifier,
                               int32_t firstRank, int32_t count, const std::optional<std::vector<std::string>>& userIDs,
                               int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback);
    static bool Loading(const GcLeaderboardRecord* record);
    static void Dispose(GcLeaderboardRecord*& record);

    // The player loop's Game Center step: delivers at most one queued call.
    void DeliverQueuedCallbacks();
    size_t GetQueuedCallCount() const;
    // Whether the framework's login view is up.
    bool IsLoginViewShown() const { return m_LoginShown.load(); }
    // The cached achievement's percent complete; nothing when not cached.
    std::optional<double> GetCachedProgress(const std::string& identifier) const;

    ~GameCenterBridge();

private:
    GameCenterBridge();
    // The framework's class by name, loaded on the first request.
    gk::Framework* Class(const char* name);

    void Immediate(GameCenterCall call);
    void Queue(GameCenterCall call);
    static std::shared_ptr<GameCenterCallback> Hold(ScriptingObjectPtr callback);

    typedef std::function<void()> Completion;
    typedef std::function<bool(const gk::Player&)> FriendTest;
    void LoadUserIDs(const std::vector<std::string>& ids, bool friends, Completion completion);
    void ProcessUsers(const std::vector<gk::Player>& players, bool friends, Completion completion, FriendTest isFriend);
    void ProcessNonFriendUsers(const std::vector<gk::Player>& players, Completion completion,
                               const std::vector<gk::Player>& friends);
    GameCenterTexture PhotoTexture(const std::optional<gk::Image>& photo, const gk::MaybeError& error);

    typedef std::function<void(int32_t success)> ProgressDone;
    void ReportProgressWithCache(double progress, const std::string& identifier, ProgressDone done);
    void LoadLeaderboard(const gk::Leaderboard& leaderboard, std::shared_ptr<GcLeaderboardRecord::State> record,
                         std::shared_ptr<GameCenterCallback> callback);
    void ShowGameCenterView(int32_t viewState, const std::optional<std::string>& leaderboard, std::optional<int32_t> timeScope);

    bool m_Available = false;
    std::atomic<bool> m_LoginShown{false};
    std::atomic<bool> m_ShowCompletionBanner{false};

    std::mutex m_StateMutex; // the local user image
    GameCenterTexture m_LocalUserImage;
    bool m_LocalUserImageIsPlaceholder = false;

    mutable std::recursive_mutex m_QueueMutex;
    std::deque<GameCenterCall> m_Queue;

    // Written from completion threads: always under its lock.
    mutable std::mutex m_CacheMutex;
    std::optional<std::map<std::string, gk::Achievement>> m_AchievementCache;
};

// The platform's date description ("2024-01-02 03:04:05 +0000") of seconds since 1970.
std::string GameCenterDateDescription(double secondsSince1970);
