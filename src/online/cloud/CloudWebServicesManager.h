#pragma once
// CloudWebServicesManager (class ID 301, game-manager entry 19): the handlers of the cloud
// services, one per type, updated once per frame on the main thread. It serializes no
// fields; the project's global managers file carries it, and a player without one makes it
// when a service first asks for it.
#include <cstdint>
#include <map>
#include <vector>

#include "objects/managers/GameManager.h"

class CloudServiceHandler;

inline constexpr int32_t kCloudWebServicesManagerClassID = 301;

class CloudWebServicesManager : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager)
public:
    // Becomes the process's manager (when there is none yet) and puts the per-frame update
    // in the player loop.
    CloudWebServicesManager(MemLabelId label, ObjectCreationMode mode);
    // Releases every handler; a handler the analytics client still holds lives on until its
    // last release.
    ~CloudWebServicesManager() override;

    bool SkipReferenceScan() const override { return true; }

    // The handler of type 1 or 2 (made on first use); null for any other type.
    CloudServiceHandler* GetCloudServiceHandler(int32_t type);
    void AddToUpdateList(CloudServiceHandler* handler);
    void RemoveHandler(CloudServiceHandler* handler);
    void Update();
    size_t GetUpdateCount() const { return m_Updated.size(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

private:
    std::map<int32_t, CloudServiceHandler*> m_Handlers;
    std::vector<CloudServiceHandler*> m_Updated;
};

// The player-loop slot of the cloud services' per-frame update.
inline constexpr int kPlayerLoopSlotCloudWebServices = 10;
// The process's manager: the one the global managers file loaded, else one made now (an
// engine object entered at table entry 19).
CloudWebServicesManager& GetCloudWebServicesManager();
// The process's manager, or null; never makes one.
CloudWebServicesManager* GetCloudWebServicesManagerPtr();
// Destroys the process's manager (its handlers released) and takes the update out of the
// player loop.
void DestroyCloudWebServicesManager();
