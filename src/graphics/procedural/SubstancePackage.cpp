/*
 * Keeps a registry of package data by archive ID, guarded by one mutex, and manages each package's
 * lifetime by reference count. The registry owns one reference per entry and drops it on
 * replacement, unregistration or clearing, so a package retained elsewhere outlives its entry.
 * Linked bytes are copied in under a prototype name and freed with the last reference.
 */
#include "graphics/procedural/SubstancePackage.h"

#include <cstring>
#include <mutex>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace
{
std::mutex gSubstancePackagesMutex;

std::map<int32_t, SubstancePackageData*>& SubstancePackages()
{
    static std::map<int32_t, SubstancePackageData*> packages;
    return packages;
}
} // namespace

void SubstancePackageData::Release()
{
    // fetch_sub returns the count before the subtraction: 1 means this call dropped the last
    // reference, while 3 leaves 2 and the data stays.
    if (refCount.fetch_sub(1) != 1)
        return;
    for (auto& entry : linkedData)
        TOLVA_FREE(kMemSubstance, entry.second.bytes);
    SubstancePackageData* self = this;
    TOLVA_DELETE(self, kMemSubstance);
}

bool SubstancePackageData::StoreLinkedData(const std::string& prototype, const void* bytes, size_t size)
{
    if (linkedData.count(prototype) != 0)
    {
        WarningString("Trying to save linked substance data to a package that already has it");
        return false;
    }
    // An empty block still takes one byte, so a null result can only mean that the allocation
    // failed.
    uint8_t* copy = static_cast<uint8_t*>(
        MemoryAllocate(size != 0 ? size : 1, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (copy == nullptr)
    {
        WarningString("Could not allocate memory for a Substance package linked data");
        return false;
    }
    std::memcpy(copy, bytes, size);
    linkedData[prototype] = LinkedBlock{copy, size};
    return true;
}

const SubstancePackageData::LinkedBlock* SubstancePackageData::FindLinkedData(const std::string& prototype) const
{
    const auto found = linkedData.find(prototype);
    return found != linkedData.end() ? &found->second : nullptr;
}

void RegisterSubstancePackage(int32_t archiveID, const std::vector<uint8_t>& assembly)
{
    SubstancePackageData* data = TOLVA_NEW(SubstancePackageData, kMemSubstance)();
    data->assembly = assembly;
    std::lock_guard<std::mutex> lock(gSubstancePackagesMutex);
    // A new ID gets a null slot here. The count of 1 that the data starts with becomes the
    // registry's reference, so no Retain is needed.
    SubstancePackageData*& slot = SubstancePackages()[archiveID];
    if (slot != nullptr)
        slot->Release();
    slot = data;
}

void UnregisterSubstancePackage(int32_t archiveID)
{
    std::lock_guard<std::mutex> lock(gSubstancePackagesMutex);
    const auto found = SubstancePackages().find(archiveID);
    if (found == SubstancePackages().end())
        return;
    found->second->Release();
    SubstancePackages().erase(found);
}

void ClearSubstancePackages()
{
    std::lock_guard<std::mutex> lock(gSubstancePackagesMutex);
    for (auto& entry : SubstancePackages())
        entry.second->Release();
    SubstancePackages().clear();
}

SubstancePackageData* FindSubstancePackage(int32_t archiveID)
{
    // ID 0 stands for no package and is answered without taking the lock.
    if (archiveID == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(gSubstancePackagesMutex);
    const auto found = SubstancePackages().find(archiveID);
    return found != SubstancePackages().end() ? found->second : nullptr;
}
