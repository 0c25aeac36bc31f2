/*
 * Pairs sprites with atlases through two maps keyed by tag, one of registered atlas IDs and one of
 * sprites still waiting. A sprite's lookup either returns an atlas or enters the sprite in the
 * waiting map and queues tags nobody waited for yet. The player-loop step then purges dead IDs and
 * passes the queue to the managed calls, and a later registration empties the waiting entry of its
 * tag. Objects are held by instance ID and resolved again at use, so IDs that no longer resolve
 * are skipped.
 */
#include "graphics/sprites/SpriteAtlasManager.h"

#include <algorithm>

#include <xxhash.h>

#include "core/init/RuntimeStatic.h"
#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteAtlas.h"
#include "player/loop/PlayerLoopSlots.h"

namespace
{
constexpr uint32_t kTagHashSeed = 0x8F37154B;

NullSpriteAtlasManagedCalls gNullCalls;
// Never null: the setter swaps a null for gNullCalls. The pointer is not owned, so an installed
// object must outlive its time here.
SpriteAtlasManagedCalls* gCalls = &gNullCalls;

RuntimeStatic<SpriteAtlasManager> gManager(kMemSpriteAtlas, "SpriteAtlasManager", "Managers",
                                           kRuntimeStaticCreateOnInitialize, 0, 16);

void SpriteAtlasRequestStep()
{
    if (SpriteAtlasManager* manager = gManager.Get())
        manager->Update();
}

void SortUnique(std::vector<int32_t>& ids)
{
    // Sorting puts equal IDs side by side, which std::unique needs, and leaves the lowest first:
    // 7, 3, 7 becomes 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

SpriteAtlas* LiveAtlas(int32_t id) { return id != 0 ? dynamic_instanceID_cast<SpriteAtlas>(id) : nullptr; }
} // namespace

SpriteAtlasManagedCalls& GetSpriteAtlasManagedCalls() { return *gCalls; }
void SetSpriteAtlasManagedCalls(SpriteAtlasManagedCalls* calls) { gCalls = calls != nullptr ? calls : &gNullCalls; }

SpriteAtlasManager* GetSpriteAtlasManager() { return gManager.Get(); }
void CreateSpriteAtlasManager() { gManager.Create(); }
void DestroySpriteAtlasManager() { gManager.Destroy(); }

size_t SpriteAtlasManager::TagHash::operator()(const core::string& tag) const
{
    return size_t(XXH32(tag.c_str(), tag.size(), kTagHashSeed));
}

SpriteAtlasManager::SpriteAtlasManager()
{
    GetPlayerLoopSlots().steps[kPlayerLoopSlotSpriteAtlasRequests] = &SpriteAtlasRequestStep;
}

SpriteAtlasManager::~SpriteAtlasManager()
{
    // Cleared only while it still holds this step, so a step stored there by someone else
    // survives.
    if (GetPlayerLoopSlots().steps[kPlayerLoopSlotSpriteAtlasRequests] == &SpriteAtlasRequestStep)
        GetPlayerLoopSlots().steps[kPlayerLoopSlotSpriteAtlasRequests] = nullptr;
}

void SpriteAtlasManager::Register(int32_t atlasInstanceID)
{
    SpriteAtlas* atlas = LiveAtlas(atlasInstanceID);
    if (atlas == nullptr)
        return;
    // The atlas is filed under the tag it has now; a later SetTag does not move it to another
    // list.
    const core::string tag(atlas->GetTag(), kMemSpriteAtlas);
    std::vector<int32_t>& listed = m_AtlasesByTag[tag];
    listed.push_back(atlasInstanceID);
    SortUnique(listed);

    auto waiting = m_WaitingSprites.find(tag);
    if (waiting == m_WaitingSprites.end())
        return;
    // Binding tells the sprites' users, which may come back here: work on a copy.
    const dynamic_array<int32_t> sprites(waiting->second);
    // Erased before the binding loop, so a sprite that queues itself again meanwhile starts a new
    // entry, which this call leaves alone.
    m_WaitingSprites.erase(waiting);
    for (int32_t spriteID : sprites)
    {
        // Tested before each sprite, because the users told by the previous binding may have
        // destroyed the atlas.
        if (!IsObjectAlive(atlasInstanceID, atlas))
            return;
        if (Sprite* sprite = dynamic_instanceID_cast<Sprite>(spriteID))
            sprite->SetSpriteAtlas(atlasInstanceID);
    }
}

SpriteAtlas* SpriteAtlasManager::FindAtlasForSprite(int32_t spriteInstanceID)
{
    Sprite* sprite = dynamic_instanceID_cast<Sprite>(spriteInstanceID);
    if (sprite == nullptr)
        return nullptr;
    std::vector<int32_t> candidates;
    for (const core::string& tag : sprite->GetAtlasTags())
    {
        auto it = m_AtlasesByTag.find(tag);
        if (it == m_AtlasesByTag.end())
            continue;
        for (int32_t id : it->second)
        {
            // Dead IDs are only flagged here; Update erases them later, so this loop never changes
            // the list it walks.
            if (LiveAtlas(id) != nullptr)
                candidates.push_back(id);
            else
                m_PurgeNeeded = true;
        }
    }
    // An atlas found under two of the tags counts once, and the choice does not depend on the
    // order of the sprite's tags.
    SortUnique(candidates);
    if (candidates.empty())
    {
        RequestAtlasForSprite(spriteInstanceID);
        return nullptr;
    }
    // With live atlases 12 and 40 the warning names both tags and 12 is returned. It is a warning
    // only; the sprite still gets bound.
    if (candidates.size() > 1)
    {
        core::string tags(kMemTempAlloc);
        for (int32_t id : candidates)
        {
            tags += LiveAtlas(id)->GetTag();
            tags += ",";
        }
        const TextString message = FormatPlaceholders(kSpriteMatchesSeveralAtlasesMessage, sprite->GetName(), tags.c_str(),
                                                      static_cast<const char*>(nullptr));
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogWarning, spriteInstanceID);
    }
    return LiveAtlas(candidates.front());
}

void SpriteAtlasManager::RequestAtlasForSprite(int32_t spriteInstanceID)
{
    Sprite* sprite = dynamic_instanceID_cast<Sprite>(spriteInstanceID);
    if (sprite == nullptr)
        return;
    for (const core::string& tag : sprite->GetAtlasTags())
    {
        auto waiting = m_WaitingSprites.find(tag);
        // An existing entry means an earlier sprite already queued this tag, so this one just
        // joins the list and no new request is raised.
        if (waiting != m_WaitingSprites.end())
        {
            waiting->second.push_back(spriteInstanceID);
            continue;
        }
        dynamic_array<int32_t> ids(kMemDynamicArray);
        ids.push_back(spriteInstanceID);
        const core::string key(tag, kMemSpriteAtlas);
        m_WaitingSprites.emplace(key, std::move(ids));
        // The tag can still be queued without a waiting entry, for instance when its atlas was
        // registered before the request went out.
        if (std::find(m_RequestedTags.begin(), m_RequestedTags.end(), tag) == m_RequestedTags.end())
            m_RequestedTags.push_back(key);
        m_RequestsPending = true;
    }
}

void SpriteAtlasManager::Update()
{
    if (m_PurgeNeeded)
        PurgeDeadAtlases();
    if (m_RequestsPending)
        RaiseRequests();
}

void SpriteAtlasManager::PurgeDeadAtlases()
{
    for (auto it = m_AtlasesByTag.begin(); it != m_AtlasesByTag.end();)
    {
        std::vector<int32_t>& ids = it->second;
        // remove_if moves the live IDs forward and erase cuts off the tail. A tag left with no IDs
        // loses its entry, and map erase returns the next valid iterator.
        ids.erase(std::remove_if(ids.begin(), ids.end(), [](int32_t id) { return LiveAtlas(id) == nullptr; }), ids.end());
        if (ids.empty())
            it = m_AtlasesByTag.erase(it);
        else
            ++it;
    }
    m_PurgeNeeded = false;
}

void SpriteAtlasManager::RaiseRequests()
{
    if (m_RequestedTags.empty())
    {
        m_RequestsPending = false;
        return;
    }
    std::sort(m_RequestedTags.begin(), m_RequestedTags.end());
    m_RequestedTags.erase(std::unique(m_RequestedTags.begin(), m_RequestedTags.end()), m_RequestedTags.end());
    // Listeners may queue new tags while asked: ask a copy, and forget only what was asked.
    const std::vector<core::string> asking = m_RequestedTags;
    for (const core::string& tag : asking)
    {
        const SpriteAtlasRequestResult result = GetSpriteAtlasManagedCalls().RequestAtlas(tag.c_str(), kAtlasRequestExceptionMessage);
        if (result == kSpriteAtlasRequestListened)
            continue;
        if (result == kSpriteAtlasRequestNotListened)
        {
            const TextString message =
                FormatPlaceholders(kAtlasRequestNotListenedMessage, tag.c_str(), static_cast<const char*>(nullptr));
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogWarning);
        }
        // The first tag that is not listened to ends the round. The whole list stays queued but
        // the flag drops, so the warning does not repeat every frame; the tags are asked for again
        // once a sprite queues another tag.
        m_RequestsPending = false;
        return;
    }
    for (const core::string& tag : asking)
    {
        auto it = std::find(m_RequestedTags.begin(), m_RequestedTags.end(), tag);
        if (it != m_RequestedTags.end())
            m_RequestedTags.erase(it);
    }
    m_RequestsPending = false;
}

std::vector<int32_t> SpriteAtlasManager::GetAtlasesForTag(const char* tag) const
{
    // Returns a copy, so the caller may register atlases while walking it. It can contain dead IDs
    // until the next purge.
    auto it = m_AtlasesByTag.find(core::string(tag, kMemTempAlloc));
    return it != m_AtlasesByTag.end() ? it->second : std::vector<int32_t>();
}

size_t SpriteAtlasManager::GetWaitingSpriteCount(const char* tag) const
{
    auto it = m_WaitingSprites.find(core::string(tag, kMemTempAlloc));
    return it != m_WaitingSprites.end() ? it->second.size() : 0;
}
