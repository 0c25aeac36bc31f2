#pragma once
// Late binding of sprites to atlases by tag. Scripts register atlases; a sprite that names
// tags but holds no atlas asks the manager, which answers the registered atlas of lowest
// instance ID among its tags' atlases, or queues the tags and, once per frame, asks the
// scripts for them through the managed "RequestAtlas". Registering an atlas binds every
// sprite that waited for its tag. Main thread only.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"

class Sprite;
class SpriteAtlas;

// The player-loop slot of the request step (early in the frame, before the fixed steps).
inline constexpr int kPlayerLoopSlotSpriteAtlasRequests = 35;

inline constexpr const char* kSpriteMatchesSeveralAtlasesMessage =
    "Sprite {0} matches more than one atlases ({1}). Default to first atlas.";
inline constexpr const char* kAtlasRequestNotListenedMessage =
    "SpriteAtlasManager.atlasRequested wasn't listened to while {0} requested.";
inline constexpr const char* kAtlasRequestExceptionMessage =
    "Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.";

enum SpriteAtlasRequestResult : int32_t
{
    kSpriteAtlasRequestListened = 0,
    kSpriteAtlasRequestNotListened = 1,
    // The managed method raised; the call logged it with its stack trace and the message.
    kSpriteAtlasRequestException = 2,
    // No managed side to ask (no scripts loaded).
    kSpriteAtlasRequestUnavailable = 3,
};

// The managed "RequestAtlas" of "TolvaEngine.U2D.SpriteAtlasManager", installed by the
// scripting layer.
class SpriteAtlasManagedCalls
{
public:
    virtual ~SpriteAtlasManagedCalls() = default;
    // Calls it with the tag; an exception is logged as an error with exceptionMessage and the
    // managed stack trace.
    virtual SpriteAtlasRequestResult RequestAtlas(const char* tag, const char* exceptionMessage) = 0;
};

class NullSpriteAtlasManagedCalls : public SpriteAtlasManagedCalls
{
public:
    SpriteAtlasRequestResult RequestAtlas(const char*, const char*) override { return kSpriteAtlasRequestUnavailable; }
};

SpriteAtlasManagedCalls& GetSpriteAtlasManagedCalls();
// Null restores the Null calls.
void SetSpriteAtlasManagedCalls(SpriteAtlasManagedCalls* calls);

class SpriteAtlasManager
{
public:
    // Stores the request step into its player-loop slot; the destructor clears it.
    SpriteAtlasManager();
    virtual ~SpriteAtlasManager();
    SpriteAtlasManager(const SpriteAtlasManager&) = delete;
    SpriteAtlasManager& operator=(const SpriteAtlasManager&) = delete;

    // Ignores IDs that are not live atlases.
    void Register(int32_t atlasInstanceID);
    SpriteAtlas* FindAtlasForSprite(int32_t spriteInstanceID);
    void RequestAtlasForSprite(int32_t spriteInstanceID);
    // The per-frame step: forget dead atlases, then ask for queued tags.
    void Update();

    // For tests and inspection.
    const std::vector<core::string>& GetRequestedTags() const { return m_RequestedTags; }
    bool HasPendingRequests() const { return m_RequestsPending; }
    bool IsPurgeNeeded() const { return m_PurgeNeeded; }
    std::vector<int32_t> GetAtlasesForTag(const char* tag) const;
    size_t GetWaitingSpriteCount(const char* tag) const;

private:
    // XXH32 with the manager's seed.
    struct TagHash
    {
        size_t operator()(const core::string& tag) const;
    };
    void PurgeDeadAtlases();
    void RaiseRequests();

    std::unordered_map<core::string, std::vector<int32_t>, TagHash> m_AtlasesByTag;
    std::unordered_map<core::string, dynamic_array<int32_t>, TagHash> m_WaitingSprites;
    std::vector<core::string> m_RequestedTags;
    bool m_RequestsPending = false;
    bool m_PurgeNeeded = false;
};

// The engine's manager (a runtime static under "Managers"); null outside its lifetime.
SpriteAtlasManager* GetSpriteAtlasManager();
// For programs and tests that do not run the initialisation walk.
void CreateSpriteAtlasManager();
void DestroySpriteAtlasManager();
