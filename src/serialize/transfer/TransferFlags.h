#pragma once
// The flag word given to every transfer back end, and the meta flags class routines put on
// their fields.
#include <cstdint>

enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    // References are stored as (file ID, path ID) pairs instead of instance IDs.
    kTransferFileReferences = 0x1,
    // The script serialization calls no callback method while this is set (cloning).
    kTransferNoScriptCallbacks = 0x80,
    kTransferSerializedFileRead = 0x100,
    // Every multi-byte value read by the converting reader is byte-swapped.
    kTransferSwapBytes = 0x200,
    kTransferForComparison = 0x2000,
    // Owner links (component lists, owner references, parent and children) are left out.
    kTransferSkipOwnerLinks = 0x4000,
    // The persistent manager is loading the object: references resolve the way the loading
    // thread may resolve them.
    kTransferReadMode = 0x800000,
    kTransferBuiltinResources = 0x1000000,
    kTransferUnusedAssetCollection = 0x2000000,
    kTransferCloneRead = 0x10000000,
    // Only the leading fields that decide what the object becomes are read (a script
    // component's script, which makes its managed instance); the full read follows later.
    kTransferReadHeadOnly = 0x40000000,
};

enum TransferMetaFlags : uint32_t
{
    kNoTransferMetaFlags = 0,
    kMetaHideInEditor = 0x1,
    kMetaStrongReference = 0x40,
    kMetaNoIndex = 0x1000,
    // The data of this field is followed by filler up to the next multiple of 4.
    kMetaAlignAfter = 0x4000,
    // Some descendant carries kMetaAlignAfter.
    kMetaAnyChildAligns = 0x8000,
    kMetaVectorValue = 0x200000,
    kMetaReferenceField = 0x800000,
};

// The meta flags of the two fields of an object reference, and of the owner links'.
inline constexpr uint32_t kReferenceFieldMetaFlags = kMetaReferenceField | kMetaHideInEditor;
inline constexpr uint32_t kOwnerLinkFieldMetaFlags = kMetaHideInEditor;
// The owner links themselves (a game object's "m_Component", a component's "m_GameObject", a
// transform's "m_Children") are strong references.
inline constexpr uint32_t kOwnerLinkMetaFlags = kMetaStrongReference | kMetaHideInEditor;
