#pragma once
// How the Game Center bridge's results reach the scripts: as calls of the managed
// GameCenterPlatform's static methods by name (or of a leaderboard object's own methods),
// with the records the scripts read. Textures are the native textures the texture hook
// makes, held by instance ID.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "apple/GameKit.h"
#include "objects/base/Object.h"

// A texture for the scripts by its native texture's instance ID (0: none). Its managed
// object is looked up when a call carries it, so a texture destroyed meanwhile (the scripts
// may destroy it in any call) reaches them as null.
struct GameCenterTexture
{
    int32_t instanceID = 0;
    explicit operator bool() const { return instanceID != 0; }
    bool operator==(const GameCenterTexture&) const = default;
};

struct GameCenterUserProfile
{
    std::optional<std::string> userName;
    std::optional<std::string> userID;
    int32_t isFriend = 0;
    GameCenterTexture image;
};

struct GameCenterAchievementDescription
{
    std::string identifier, title;
    GameCenterTexture image;
    std::string achievedDescription, unachievedDescription;
    int32_t hidden = 0;
    int32_t points = 0;
};

struct GameCenterAchievement
{
    std::string identifier;
    double percentCompleted = 0;
    int32_t completed = 0;
    int32_t hidden = 0;
    int32_t lastReportedDate = 0;
};

struct GameCenterScore
{
    std::string leaderboardID;
    int32_t valueLow = 0;
    int32_t valueHigh = 0;
    int32_t date = 0;
    std::string formattedValue;
    std::string playerID;
    int32_t rank = 0;
};

typedef std::variant<int32_t, std::optional<std::string>, GameCenterTexture, GameCenterUserProfile,
                     GameCenterAchievementDescription, std::vector<GameCenterAchievement>, std::vector<GameCenterScore>,
                     GameCenterScore>
    GameCenterValue;

// A managed callback held alive from the start of an operation until it was delivered.
class GameCenterCallback
{
public:
    explicit GameCenterCallback(ScriptingObjectPtr callback) { m_Handle.AcquireStrong(callback); }
    ~GameCenterCallback() { m_Handle.Release(); }
    GameCenterCallback(const GameCenterCallback&) = delete;
    GameCenterCallback& operator=(const GameCenterCallback&) = delete;
    ScriptingObjectPtr Get() const { return m_Handle.Resolve(); }

private:
    ScriptingGCHandle m_Handle;
};

struct GameCenterCall
{
    std::string method;
    // Passed first when set.
    std::shared_ptr<GameCenterCallback> callback;
    std::vector<GameCenterValue> arguments;
    // Set for the methods of a leaderboard object: its managed object; else a static method
    // of GameCenterPlatform.
    std::shared_ptr<GameCenterCallback> instance;
};

// The scripts' side. Invoke may run on any thread: the implementation attaches the thread
// to the scripting runtime for the call.
class GameCenterScripts
{
public:
    virtual ~GameCenterScripts() = default;
    virtual void Invoke(const GameCenterCall& call) = 0;
};

// Textures for photos and images: a placeholder is a new empty 76 x 76 texture in format 5
// without mipmaps; an image becomes a texture of its size in points with its PNG decoded
// into it (null: an empty texture). Exists says whether the texture is still there.
class GameCenterTextures
{
public:
    virtual ~GameCenterTextures() = default;
    virtual GameCenterTexture NewPlaceholder() = 0;
    virtual GameCenterTexture FromImage(const gk::Image* image) = 0;
    virtual bool Exists(GameCenterTexture texture) = 0;
};

// Until the script API's Game Center classes and the textures are installed, calls and
// textures go nowhere (no textures).
void SetGameCenterScripts(GameCenterScripts* scripts);
void SetGameCenterTextures(GameCenterTextures* textures);
GameCenterScripts& GetGameCenterScripts();
GameCenterTextures& GetGameCenterTextures();
