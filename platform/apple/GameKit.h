#pragma once
// The game-services framework as the Game Center bridge reaches it: its classes are looked up
// by name once the framework loads. This platform has no such framework, so every lookup
// answers null unless a framework is installed (tests install one of their own). Completion
// handlers may run on any thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gk
{
struct Error
{
    std::string localizedDescription;
};
typedef std::optional<Error> MaybeError;

// A photo or image as the framework hands it over: its size in points and its PNG bytes.
struct Image
{
    double width = 0, height = 0;
    std::string pngData;
};

struct Player
{
    std::optional<std::string> alias;
    std::optional<std::string> playerID;
    bool isFriend = false;
};

struct Achievement
{
    std::string identifier;
    double percentComplete = 0;
    bool completed = false;
    bool hidden = false;
    double lastReportedDate = 0; // seconds since 1970
    bool showsCompletionBanner = false;
};

struct AchievementDescription
{
    std::string identifier, title, achievedDescription, unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
};

struct Score
{
    std::string leaderboardIdentifier;
    int64_t value = 0;
    double date = 0; // seconds since 1970
    std::string formattedValue;
    // The score's player, when it has one, else the score's own player ID.
    std::optional<Player> player;
    std::string playerID;
    int32_t rank = 0;
};

// A leaderboard as made for a score load.
struct Leaderboard
{
    std::string identifier;
    int32_t timeScope = 0;
    int32_t playerScope = 0;
    int64_t rangeLocation = 1, rangeLength = 25;
    // Made for these players (empty: a plain leaderboard).
    std::vector<Player> players;
};
struct LeaderboardScores
{
    std::vector<Score> scores;
    std::optional<Score> localPlayerScore;
    int32_t maxRange = 0;
    std::string title;
};

// The framework's classes and what the bridge sends them, grouped by class.
class Framework
{
public:
    virtual ~Framework() = default;
    // Which classes the framework has (all by default).
    virtual bool HasClass(const std::string& /*name*/) const { return true; }

    // GKLocalPlayer.
    virtual bool IsAuthenticated() = 0;
    virtual std::optional<std::string> LocalAlias() = 0;
    virtual std::optional<std::string> LocalPlayerID() = 0;
    virtual bool IsUnderage() = 0;
    // The handler is called with whether a login view is to be shown, and maybe an error.
    virtual void SetAuthenticateHandler(std::function<void(bool loginView, MaybeError)> handler) = 0;
    // Whether the local player answers the newer friends query.
    virtual bool RespondsToLoadFriendPlayers() = 0;
    virtual void LoadFriendPlayers(std::function<void(std::vector<Player>, MaybeError)> done) = 0;
    virtual void LoadFriendIDs(std::function<void(std::vector<std::string>, MaybeError)> done) = 0;
    // A player's photo in the small size; null player: the local player's.
    virtual void LoadPhoto(const Player* player, std::function<void(std::optional<Image>, MaybeError)> done) = 0;

    // GKPlayer.
    virtual void LoadPlayers(const std::vector<std::string>& ids, std::function<void(std::vector<Player>, MaybeError)> done) = 0;

    // GKAchievement.
    virtual void LoadAchievements(std::function<void(std::vector<Achievement>, MaybeError)> done) = 0;
    virtual void ReportAchievements(const std::vector<Achievement>& achievements, std::function<void(MaybeError)> done) = 0;
    virtual void ResetAchievements(std::function<void(MaybeError)> done) = 0;

    // GKAchievementDescription.
    virtual void LoadAchievementDescriptions(std::function<void(std::vector<AchievementDescription>, MaybeError)> done) = 0;
    virtual void LoadDescriptionImage(const AchievementDescription& description,
                                      std::function<void(std::optional<Image>, MaybeError)> done) = 0;

    // GKScore.
    virtual void ReportScore(const Score& score, std::function<void(MaybeError)> done) = 0;

    // GKLeaderboard.
    virtual void LoadScores(const Leaderboard& leaderboard, std::function<void(LeaderboardScores, MaybeError)> done) = 0;

    // GKGameCenterViewController: shows the view (state 0 leaderboards, 1 achievements);
    // `finished` is called when the player closes it.
    virtual void PresentGameCenterView(int32_t viewState, const std::optional<std::string>& leaderboard,
                                       std::optional<int32_t> timeScope, std::function<void()> finished) = 0;
};

// The class lookup: the installed framework when it has the class, else null.
Framework* LoadClass(const std::string& name);
// Null: the framework is missing again.
void InstallFramework(Framework* framework);
} // namespace gk
