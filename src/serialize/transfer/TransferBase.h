#pragma once
// The common base of the transfer back ends. Every operation a class routine may call is
// here, doing nothing, so a back end only overrides (hides) what it has a use for.
#include <cstdint>

#include "serialize/transfer/SerializeTraits.h"
#include "serialize/transfer/TransferFlags.h"

class TransferBase
{
public:
    explicit TransferBase(uint32_t flags) : m_Flags(flags) {}

    uint32_t GetFlags() const { return m_Flags; }
    // References are stored in file form (file ID, path ID).
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kTransferFileReferences) != 0; }
    bool ConvertEndianess() const { return (m_Flags & kTransferSwapBytes) != 0; }
    bool IsSkippingOwnerLinks() const { return (m_Flags & kTransferSkipOwnerLinks) != 0; }

    // A pointer the owner of the transferred data leaves for its records (for example the
    // allocator that a record's arrays are built in). Not owned.
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    // What a back end does, for class routines that must tell them apart.
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsConverting = false;
    static constexpr bool kIsRemapping = false;
    static constexpr bool kIsBuildingTypeTree = false;

    // Versions: back ends that only run on the class's own layout take the current branch.
    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }

    void Align() {}
    void AddMetaFlag(uint32_t) {}
    void PushMetaFlag(uint32_t) {}
    void PopMetaFlag() {}

    // After a field transfer of the converting reader: whether the field was in the file.
    bool DidReadLastTransfer() const { return false; }

    template<typename T>
    void TransferBasicData(T&) {}
    template<typename Container>
    void TransferSTLStyleArray(Container&, bool, uint32_t) {}

    // A raw byte block with its own count.
    void TransferTypelessSize(int32_t& size, const char*, uint32_t = 0) { size = 0; }
    void TransferTypelessBytes(int32_t, void*) {}

protected:
    uint32_t m_Flags;
    void* m_UserData = nullptr;
};
