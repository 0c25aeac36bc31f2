#pragma once
// Package data of procedural materials. A package (its assembly bytes) is found by the
// instance ID its materials reference as "m_SubstancePackage", in a registry that package
// loading code fills; an ID without an entry is a missing package. The data is reference
// counted: materials and their in-flight copies hold it.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct SubstancePackageData
{
    std::vector<uint8_t> assembly;
    std::atomic<int32_t> refCount{1};
    // Per link (worker only): whether the assembly was pushed, and the prototypes pushed.
    bool pushed = false;
    std::set<std::string> pushedPrototypes;
    // Linked data kept for later clones: prototype name -> bytes (32-byte aligned, Substance label).
    struct LinkedBlock
    {
        uint8_t* bytes = nullptr;
        size_t size = 0;
    };
    std::map<std::string, LinkedBlock> linkedData;

    void Retain() { refCount.fetch_add(1); }
    // Frees the data with the last reference.
    void Release();
    // Stores a copy of linked bytes under the prototype's name; false (with its warning) when
    // the name holds data already or the copy cannot be made.
    bool StoreLinkedData(const std::string& prototype, const void* bytes, size_t size);
    const LinkedBlock* FindLinkedData(const std::string& prototype) const;
};

// Registers (or replaces) a package under an archive's instance ID.
void RegisterSubstancePackage(int32_t archiveID, const std::vector<uint8_t>& assembly);
void UnregisterSubstancePackage(int32_t archiveID);
void ClearSubstancePackages();
// The package data of an archive (not retained), or null when none is registered.
SubstancePackageData* FindSubstancePackage(int32_t archiveID);
