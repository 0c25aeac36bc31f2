#pragma once
// The shell's Game Center bridge as the script bindings reach it. The shell installs its
// implementation at start-up; until then the Null bridge starts nothing, answers false, ""
// and null, and has no results to deliver.
//
// Requests come from the main thread. Results reach the scripts as calls of the managed
// platform's members by name, some at once, some queued; DeliverQueuedCallbacks hands over the
// oldest queued one, and the Game Center module installs it as a late player-loop step.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "objects/base/Object.h"

struct ModuleCallbacks;

// The late-update slot of the player loop that delivers the queued Game Center results.
inline constexpr int kPlayerLoopSlotGameCenter = 82;

class ShellGameCenter
{
public:
    virtual ~ShellGameCenter() = default;
    virtual void Authenticate() = 0;
    virtual bool IsAuthenticated() = 0;
    virtual std::string GetUserName() = 0;
    virtual std::string GetUserID() = 0;
    virtual bool IsUnderage() = 0;
    // The managed Texture2D of the local player's image, or null.
    virtual ScriptingObjectPtr GetUserImage() = 0;
    virtual void LoadFriends(ScriptingObjectPtr callback) = 0;
    virtual void LoadUsers(const std::vector<std::string>& userIDs, ScriptingObjectPtr callback) = 0;
    virtual void LoadAchievementDescriptions(ScriptingObjectPtr callback) = 0;
    virtual void LoadAchievements(ScriptingObjectPtr callback) = 0;
    virtual void ReportProgress(const std::string& identifier, double progress, ScriptingObjectPtr callback) = 0;
    virtual void ReportScore(int64_t score, const std::string& leaderboardID, ScriptingObjectPtr callback) = 0;
    virtual void LoadScores(const std::string& leaderboardID, ScriptingObjectPtr callback) = 0;
    virtual void ShowAchievementsUI() = 0;
    virtual void ShowLeaderboardUI() = 0;
    virtual void ShowSpecificLeaderboardUI(const std::string& leaderboardID, int32_t timeScope) = 0;
    virtual void ResetAllAchievements() = 0;
    virtual void SetShowDefaultAchievementBanner(bool show) = 0;

    // A leaderboard object's native record lives in `record` (the object's first field):
    // a load replaces it, Dispose frees it and leaves null.
    virtual void LoadLeaderboardScores(void*& record, ScriptingObjectPtr leaderboard, const std::string& identifier,
                                       int32_t firstRank, int32_t count, const std::optional<std::vector<std::string>>& userIDs,
                                       int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback) = 0;
    virtual bool IsLeaderboardLoading(const void* record) = 0;
    virtual void DisposeLeaderboard(void*& record) = 0;

    virtual void DeliverQueuedCallbacks() = 0;
};

class NullShellGameCenter : public ShellGameCenter
{
public:
    void Authenticate() override {}
    bool IsAuthenticated() override { return false; }
    std::string GetUserName() override { return std::string(); }
    std::string GetUserID() override { return std::string(); }
    bool IsUnderage() override { return false; }
    ScriptingObjectPtr GetUserImage() override { return nullptr; }
    void LoadFriends(ScriptingObjectPtr) override {}
    void LoadUsers(const std::vector<std::string>&, ScriptingObjectPtr) override {}
    void LoadAchievementDescriptions(ScriptingObjectPtr) override {}
    void LoadAchievements(ScriptingObjectPtr) override {}
    void ReportProgress(const std::string&, double, ScriptingObjectPtr) override {}
    void ReportScore(int64_t, const std::string&, ScriptingObjectPtr) override {}
    void LoadScores(const std::string&, ScriptingObjectPtr) override {}
    void ShowAchievementsUI() override {}
    void ShowLeaderboardUI() override {}
    void ShowSpecificLeaderboardUI(const std::string&, int32_t) override {}
    void ResetAllAchievements() override {}
    void SetShowDefaultAchievementBanner(bool) override {}
    void LoadLeaderboardScores(void*&, ScriptingObjectPtr, const std::string&, int32_t, int32_t,
                               const std::optional<std::vector<std::string>>&, int32_t, int32_t, ScriptingObjectPtr) override
    {
    }
    bool IsLeaderboardLoading(const void*) override { return false; }
    void DisposeLeaderboard(void*&) override {}
    void DeliverQueuedCallbacks() override {}
};

ShellGameCenter& GetShellGameCenter();
// Null restores the Null bridge.
void SetShellGameCenter(ShellGameCenter* gameCenter);

// The Game Center module of the start-up module list: its initialise callback installs the
// delivery step in kPlayerLoopSlotGameCenter; its clean-up does nothing.
void RegisterGameCenterModule(ModuleCallbacks& callbacks);
