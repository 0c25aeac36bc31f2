#pragma once
// The records procedural materials, their textures and the procedural material system share:
// an output's description, an input with its value, the generation state that is copied to
// the worker, and the flag and behaviour codes.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/hash/Hash128.h"
#include "proctex/Substance.h"

class Image;
struct SubstanceLinkedHandle;
struct SubstancePackageData;

// "m_Flags" of a material's generation state.
enum ProceduralMaterialFlags : uint32_t
{
    kSubstanceObsoleteGenerateAtLoad = 0x1,
    kSubstanceAnimated = 0x4,
    kSubstanceSharesTextures = 0x8,
    kSubstanceLinkTimeInputs = 0x20,
    kSubstanceRequested = 0x40,
    kSubstanceKeepLinkedData = 0x80,
    kSubstanceFailed = 0x800,
    kSubstanceReadable = 0x1000,
    kSubstanceCacheWritten = 0x10000,
    kSubstanceInputsChanged = 0x20000,
    kSubstanceFrozen = 0x40000,
    kSubstanceFullRegeneration = 0x80000,
};

// "m_LoadingBehavior".
enum ProceduralLoadingBehavior : int32_t
{
    kProceduralLoadingDoNothing = 0,
    kProceduralLoadingGenerate = 1,
    kProceduralLoadingBakeAndKeep = 2,
    kProceduralLoadingBakeAndDiscard = 3,
    kProceduralLoadingCache = 4,
    kProceduralLoadingDoNothingAndCache = 5,
};

// "flags" of an input.
enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputNoHint = 0x1,
    kSubstanceInputChanged = 0x2,
    kSubstanceInputHintOnly = 0x4,
    kSubstanceInputPush = 0x8,
    kSubstanceInputClamp = 0x10,
};

// Upload state of a procedural texture.
enum ProceduralUploadState : int32_t
{
    kProceduralUploadNone = 0,
    kProceduralUploadPlaceholder = 1,
    kProceduralUploadBaked = 3,
    kProceduralUploadGenerated = 4,
};

// Device flags of an output description.
enum ProceduralDeviceFlags : int32_t
{
    kProceduralDeviceTexture = 0x2,
    kProceduralRebindProperties = 0x4,
    kProceduralCopyCleared = 0x8,
};

struct ProceduralTextureDesc
{
    int32_t textureID = 0;
    int32_t type = 0;
    int32_t deviceFlags = 0;
    int32_t alphaSource = 0;
    uint32_t uidBeforeShuffle = 0;
    int32_t generatedFormat = 0;
    int32_t format = 0;
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    uint64_t textureUID = 0;     // upper 32 bits persistent, lower 32 bits current
    uint64_t alphaSourceUID = 0; // the same split
    int32_t uploadState = kProceduralUploadNone;
    bool valid = false;
    int32_t usageCode = 0;

    uint32_t PersistentUID() const { return uint32_t(textureUID >> 32); }
    uint32_t CurrentUID() const { return uint32_t(textureUID); }
    void SetCurrentUID(uint32_t uid) { textureUID = (textureUID & 0xFFFFFFFF00000000ull) | uid; }
    uint32_t AlphaPersistentUID() const { return uint32_t(alphaSourceUID >> 32); }
    uint32_t AlphaCurrentUID() const { return uint32_t(alphaSourceUID); }
    void SetAlphaCurrentUID(uint32_t uid) { alphaSourceUID = (alphaSourceUID & 0xFFFFFFFF00000000ull) | uid; }
};

// The generated texture format of a stored "Format" (0 to 3).
int32_t ProceduralGeneratedFormat(int32_t format);
// The texture format of a kit pixel format; -1 for codes the kit never generates.
int32_t KitPixelFormatToTextureFormat(int32_t kitFormat);
// The kit pixel format a generated texture format asks the linker for.
uint32_t TextureFormatToKitPixelFormat(int32_t textureFormat);

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    int32_t texture = 0; // Texture2D instance ID
    std::string stringValue;
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;
};

struct SubstanceInput
{
    std::string name, label, group, visibleIf;
    int32_t type = 0;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t linkedIdentifier = 0;
    std::vector<uint32_t> kitString; // the value as 32-bit characters, zero-terminated
    std::vector<std::string> componentLabels;
    float minimum = 0, maximum = 0, step = 0;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags = 0;
    std::vector<uint32_t> alteredTexturesUID; // kept sorted, no duplicates
};

struct SubstanceImageInputSlot
{
    int32_t textureID = 0;
    SubstanceTextureData data{};
    uint32_t requestWidth = 0, requestHeight = 0;
    uint8_t requestFormat = 0, requestMips = 0;
    Image* image = nullptr;
    uint8_t* converted = nullptr;
};

// The generation state of a material; copies travel to the worker and back by message.
struct ProceduralMaterialData
{
    ProceduralMaterialData() = default;
    ProceduralMaterialData(const ProceduralMaterialData& other);
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other);
    ~ProceduralMaterialData();

    int32_t materialID = 0;
    SubstanceLinkedHandle* linkedHandle = nullptr;
    SubstancePackageData* packageData = nullptr;
    std::string prototypeName;
    uint32_t flags = 0;
    std::vector<SubstanceInput> inputs;
    std::vector<SubstanceImageInputSlot> imageSlots;
    std::vector<ProceduralTextureDesc> outputs;
    Hash128 hash;
    int32_t loadingBehavior = kProceduralLoadingGenerate;

    bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    bool IsFailed() const { return HasFlag(kSubstanceFailed); }
    SubstanceHandle* GetKitHandle() const;
    // Drops the linked handle and the package data (references released).
    void ReleaseReferences();
    // Frees the slot images and converted buffers (the slots stay).
    void FreeSlotImages();
    void SetLinkedHandle(SubstanceLinkedHandle* handle);
    void SetPackageData(SubstancePackageData* data);
};

// Whether an input is one of the two fixed at link time.
bool IsLinkTimeInputName(const std::string& name);
