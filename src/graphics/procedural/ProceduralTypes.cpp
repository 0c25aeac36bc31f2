/*
 * Translates between stored, engine and kit format codes and manages what a material's generation
 * state owns. Each copy of the state holds its own counted references to the linked handle and the
 * package, while slot images and converted buffers stay with one copy. Assignment, the destructor
 * and the setters together keep those counts balanced.
 */
#include "graphics/procedural/ProceduralTypes.h"

#include "core/memory/MemoryManager.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "graphics/procedural/SubstanceLinker.h"
#include "graphics/procedural/SubstancePackage.h"

// Formats 1 and 3 both end in the default, uncompressed RGBA32.
int32_t ProceduralGeneratedFormat(int32_t format)
{
    switch (format)
    {
    case 0: return kTexFormatPVRTC_RGBA4;
    case 2: return kTexFormatPVRTC_RGB4;
    default: return kTexFormatRGBA32;
    }
}

// Not an exact inverse of TextureFormatToKitPixelFormat: both PVRTC formats map to kit code 7, and
// 7 comes back as PVRTC_RGBA4. ApplyOutput tests for the -1.
int32_t KitPixelFormatToTextureFormat(int32_t kitFormat)
{
    switch (kitFormat)
    {
    case 0: return kTexFormatRGBA32;
    case 1: return kTexFormatDXT1;
    case 7: return kTexFormatPVRTC_RGBA4;
    case 11: return kTexFormatETC_RGB4;
    case 17: return kTexFormatDXT5;
    case 64: return kTexFormatRGBAFloat;
    case 80: return kTexFormatRGFloat;
    default: return -1;
    }
}

uint32_t TextureFormatToKitPixelFormat(int32_t textureFormat)
{
    switch (textureFormat)
    {
    case kTexFormatDXT1: return 1;
    case kTexFormatDXT5: return 17;
    case kTexFormatRGFloat: return 80;
    case kTexFormatRGBAFloat: return 64;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4: return 7;
    case kTexFormatETC_RGB4: return 11;
    default: return 0;
    }
}

bool IsLinkTimeInputName(const std::string& name) { return name == "$outputsize" || name == "$randomseed"; }

// Relies on the member initialisers having set both pointers to null; otherwise the assignment
// would release whatever they happened to hold.
ProceduralMaterialData::ProceduralMaterialData(const ProceduralMaterialData& other) { *this = other; }

ProceduralMaterialData& ProceduralMaterialData::operator=(const ProceduralMaterialData& other)
{
    if (this == &other)
        return *this;
    SetLinkedHandle(other.linkedHandle);
    SetPackageData(other.packageData);
    // Has to come before the slots are overwritten below, or the images and buffers this object
    // owns would leak.
    FreeSlotImages();
    materialID = other.materialID;
    prototypeName = other.prototypeName;
    flags = other.flags;
    inputs = other.inputs;
    // Slot images and converted buffers belong to one copy: the copy starts without them.
    imageSlots = other.imageSlots;
    for (SubstanceImageInputSlot& slot : imageSlots)
    {
        slot.image = nullptr;
        slot.converted = nullptr;
        slot.data.buffer = nullptr;
        // With the request size back at 0, the copy does not claim an image it does not have.
        slot.requestWidth = slot.requestHeight = 0;
    }
    outputs = other.outputs;
    hash = other.hash;
    loadingBehavior = other.loadingBehavior;
    return *this;
}

ProceduralMaterialData::~ProceduralMaterialData()
{
    FreeSlotImages();
    ReleaseReferences();
}

SubstanceHandle* ProceduralMaterialData::GetKitHandle() const { return linkedHandle != nullptr ? linkedHandle->kitHandle : nullptr; }

// Takes a reference to the new handle and gives up the one to the old; nullptr only gives up.
// Setting the same handle again changes no count.
void ProceduralMaterialData::SetLinkedHandle(SubstanceLinkedHandle* handle)
{
    if (handle == linkedHandle)
        return;
    if (handle != nullptr)
        handle->Retain();
    if (linkedHandle != nullptr)
        linkedHandle->Release();
    linkedHandle = handle;
}

void ProceduralMaterialData::SetPackageData(SubstancePackageData* data)
{
    if (data == packageData)
        return;
    if (data != nullptr)
        data->Retain();
    if (packageData != nullptr)
        packageData->Release();
    packageData = data;
}

void ProceduralMaterialData::ReleaseReferences()
{
    SetLinkedHandle(nullptr);
    SetPackageData(nullptr);
}

// Pointers are cleared after each free, so calling this twice, as assignment and later destruction
// do, frees nothing a second time.
void ProceduralMaterialData::FreeSlotImages()
{
    for (SubstanceImageInputSlot& slot : imageSlots)
    {
        TOLVA_DELETE(slot.image, kMemSubstance);
        slot.image = nullptr;
        if (slot.converted != nullptr)
            TOLVA_FREE(kMemSubstance, slot.converted);
        slot.converted = nullptr;
        // Cleared without being freed, so that it cannot keep pointing into memory released above.
        slot.data.buffer = nullptr;
        slot.requestWidth = slot.requestHeight = 0;
    }
}
