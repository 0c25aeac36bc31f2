/*
 * Holds the stored state of a procedural material, queues its linking and generation for the
 * worker, and merges the results back. After loading, the output list is rebuilt from the textures
 * and the package, and the loading behaviour decides whether a generation is queued at once.
 * Setting an input only stores the value and marks the input; the work starts when RebuildTextures
 * goes through QueueSubstance, which links first if there is no kit handle. The worker gets a copy
 * of m_Data, and Integrate later writes that copy back while keeping the current input values. The
 * push flags of the inputs and the full regeneration flag carry what the kit still has to receive,
 * so code that drops a handle or replaces textures must set them again.
 */
#include "graphics/procedural/ProceduralMaterial.h"

#include <algorithm>
#include <cstdio>

#include "core/logging/Log.h"
#include "graphics/procedural/SubstanceLinker.h"
#include "graphics/procedural/SubstancePackage.h"
#include "graphics/procedural/SubstanceSystem.h"
#include "graphics/textures/Cubemap.h"
#include "objects/transfer/ObjectTransfer.h"

// ---- Serialized records of the inputs -----------------------------------------------------

namespace
{
// The persistent UIDs an input affects: kept in memory as a sorted array, stored as a "set".
struct SubstanceUIDSet
{
    // A reference, so reading fills the input's own array; the wrapper must not outlive the input.
    std::vector<uint32_t>& m_Data;
};

template<class TransferFunction>
void TransferSubstanceValue(TransferFunction& transfer, SubstanceValue& value);
} // namespace

// The stored type is named "set" while memory holds a plain vector. The transfer itself neither
// sorts nor removes duplicates, which is why SubstanceInputRecord does both after reading.
template<>
struct SerializeTraits<SubstanceUIDSet> : SerializeTraitsContainer<std::vector<uint32_t>, uint32_t>
{
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString()
    {
        // Static, so the common string is looked up once.
        static const char* const name = SerializeCommonString("set");
        return name;
    }
    template<class TransferFunction>
    static void Transfer(SubstanceUIDSet& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.m_Data, false, 0);
    }
};

// Wraps a value by reference to give it its stored type name; reading writes straight into the
// wrapped value.
struct SubstanceValueRecord
{
    SubstanceValue& value;
};
// Unlike the value record this one owns a copy of its item, so items that were read have to be
// copied back into the input.
struct SubstanceEnumItemRecord
{
    SubstanceEnumItem item;
    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(item.value, "value");
        transfer.Transfer(item.text, "text");
        transfer.Align();
    }
};

template<>
struct SerializeTraits<SubstanceValueRecord> : SerializeTraitsRecord<SubstanceValueRecord>
{
    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    static void Transfer(SubstanceValueRecord& record, TransferFunction& transfer)
    {
        SubstanceValue& v = record.value;
        transfer.Transfer(v.scalar[0], "scalar[0]");
        transfer.Transfer(v.scalar[1], "scalar[1]");
        transfer.Transfer(v.scalar[2], "scalar[2]");
        transfer.Transfer(v.scalar[3], "scalar[3]");
        // In memory the texture is a bare instance ID. It passes through a reference field so that
        // it is stored as an object reference, and the ID is taken back afterwards.
        ObjectReferenceField<Texture2D> texture;
        texture.SetInstanceID(v.texture);
        transfer.Transfer(texture, "texture");
        v.texture = texture.GetInstanceID();
        transfer.Transfer(v.stringValue, "stringvalue");
        transfer.Align();
    }
};

// One input as stored.
struct SubstanceInputRecord
{
    SubstanceInput input;
    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Reading and writing run through this same sequence, so its names and order are the
        // stored layout.
        transfer.Transfer(input.name, "name");
        transfer.Transfer(input.label, "label");
        transfer.Transfer(input.group, "group");
        transfer.Transfer(input.visibleIf, "visibleIf");
        transfer.Transfer(input.type, "type");
        SubstanceValueRecord value{input.value};
        transfer.Transfer(value, "value");
        transfer.Transfer(input.internalType, "internalType");
        transfer.Transfer(input.internalIndex, "internalIndex");
        transfer.Transfer(input.internalIdentifier, "internalIdentifier");
        TransferAlignedArray(transfer, input.componentLabels, "componentLabels");
        transfer.Transfer(input.minimum, "minimum");
        transfer.Transfer(input.maximum, "maximum");
        transfer.Transfer(input.step, "step");
        transfer.Transfer(input.flags, "flags");
        SubstanceUIDSet altered{input.alteredTexturesUID};
        transfer.Transfer(altered, "alteredTexturesUID");
        std::vector<SubstanceEnumItemRecord> items;
        // The list is filled from the input only when not reading; a read starts with an empty
        // list and copies the items back below.
        if constexpr (!TransferFunction::kIsReading)
            for (const SubstanceEnumItem& item : input.enumValues)
                items.push_back(SubstanceEnumItemRecord{item});
        transfer.Transfer(items, "enumValues");
        if constexpr (TransferFunction::kIsReading)
        {
            input.enumValues.clear();
            for (const SubstanceEnumItemRecord& item : items)
                input.enumValues.push_back(item.item);
            // Restores the sorted, duplicate-free form: a stored 7, 3, 7 becomes 3, 7.
            std::sort(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
            input.alteredTexturesUID.erase(std::unique(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end()),
                                           input.alteredTexturesUID.end());
            // No kit handle has seen the values of an input just read, so it is marked for
            // pushing. A stored hint-only mark is dropped.
            input.flags = (input.flags & ~kSubstanceInputHintOnly) | kSubstanceInputPush;
        }
    }
};

// ---- Class ---------------------------------------------------------------------------------

void RegisterProceduralMaterialClasses()
{
    ProceduralTexture::RegisterClass();
    // A world without materials (texture-only test worlds register no shader classes) has no
    // procedural materials either.
    if (TypeOf<Material>()->persistentTypeID == kMaterialClassID)
        ProceduralMaterial::RegisterClass();
}

void ProceduralMaterial::RegisterClass()
{
    ObjectClassDescription description{"ProceduralMaterial", "", kProceduralMaterialClassID, false, false,
                                       &ProceduralMaterial::InitializeClass, nullptr, &ProceduralMaterial::CleanupClass};
    description.module = "Core";
    RegisterObjectClass<ProceduralMaterial>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(ProceduralMaterial)

namespace
{
TextureReloadHooks gProceduralPreviousHooks;

// Gives the hook a plain function whose address CleanupClass can compare.
void ReloadProceduralMaterials(bool unload, bool load) { ProceduralMaterial::ReloadAll(unload, load); }
} // namespace

void ProceduralMaterial::InitializeClass()
{
    CreateSubstanceSystem();
    // The whole hook set is read, one entry is changed and the set is written back, so hooks
    // installed by others stay in place.
    TextureReloadHooks hooks = GetTextureReloadHooks();
    gProceduralPreviousHooks = hooks;
    hooks.reloadProceduralMaterials = &ReloadProceduralMaterials;
    SetTextureReloadHooks(hooks);
}

void ProceduralMaterial::CleanupClass()
{
    TextureReloadHooks hooks = GetTextureReloadHooks();
    // The entry is removed only if it is still this one; a replacement installed later is left
    // alone. This happens before the system that ReloadAll uses is destroyed.
    if (hooks.reloadProceduralMaterials == &ReloadProceduralMaterials)
    {
        hooks.reloadProceduralMaterials = nullptr;
        SetTextureReloadHooks(hooks);
    }
    DestroySubstanceSystem();
}

ProceduralMaterial::ProceduralMaterial(MemLabelId label, ObjectCreationMode mode) : Material(label, mode) {}

ProceduralMaterial::~ProceduralMaterial() = default;

void ProceduralMaterial::Reset()
{
    Super::Reset();
    m_Width = m_Height = 9;
    m_GenerateMipmaps = true;
    // AnimationStep divides this by 1000: with 42, a step is due once more than 0.042 has passed
    // on the clock it is given. Zero or less turns animation off.
    m_AnimationUpdateRate = 42;
}

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Data of version 2 or older holds a single size, which is used for both width and height.
    if (TransferFunction::kIsConverting && TransferFunction::kIsReading && transfer.IsVersionSmallerOrEqual(2))
    {
        int32_t maximumSize = m_Width;
        transfer.Transfer(maximumSize, "m_MaximumSize");
        m_Width = m_Height = maximumSize;
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
    }
    // Set before the transfer, so the value is true if the transfer leaves the field untouched.
    if constexpr (TransferFunction::kIsReading)
        m_GenerateMipmaps = true;
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    transfer.Align();
    TransferAlignedArray(transfer, m_Textures, "m_Textures");
    transfer.Transfer(m_Data.flags, "m_Flags");
    // Cleared after the flags have gone out: the written flags still hold the bit, the live
    // material no longer does. Reading drops the bit below.
    if constexpr (TransferFunction::kIsWriting)
        m_Data.flags &= ~uint32_t(kSubstanceInputsChanged);
    if constexpr (TransferFunction::kIsReading)
    {
        // The old flag bit supplies the behaviour first, as 0 or the bit's own value. The transfer
        // of m_LoadingBehavior then replaces it when that field is present, so this must come
        // before it.
        m_Data.loadingBehavior = int32_t(m_Data.flags & kSubstanceObsoleteGenerateAtLoad);
        m_Data.flags &= ~uint32_t(kSubstanceInputsChanged | kSubstanceObsoleteGenerateAtLoad);
    }
    transfer.Transfer(m_Data.loadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    std::vector<SubstanceInputRecord> inputs;
    if constexpr (!TransferFunction::kIsReading)
        for (const SubstanceInput& input : m_Data.inputs)
            inputs.push_back(SubstanceInputRecord{input});
    TransferAlignedArray(transfer, inputs, "m_Inputs");
    if constexpr (TransferFunction::kIsReading)
    {
        m_Data.inputs.clear();
        for (SubstanceInputRecord& record : inputs)
            m_Data.inputs.push_back(std::move(record.input));
    }
    // An empty prototype name falls back to the object's name. This is done before the transfer
    // for writing and repeated after it because the name that was read may be empty.
    if (m_Data.prototypeName.empty())
        m_Data.prototypeName = GetName();
    transfer.Transfer(m_Data.prototypeName, "m_PrototypeName");
    transfer.Align();
    if (m_Data.prototypeName.empty())
        m_Data.prototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Data.hash, "m_Hash");
}

// While this holds, the textures are used as they are: SetInputValue, RebuildTextures and
// CloneTextures return early. Outside a running game the same behaviour does not block them.
bool ProceduralMaterial::IsBakeAndDiscardWhileRunning() const
{
    return IsGameWorldRunning() && m_Data.loadingBehavior == kProceduralLoadingBakeAndDiscard;
}

// Nothing is computed here. While the flag is set, RunComputation wants the outputs computed again
// even when no input changed.
void ProceduralMaterial::SetReadable(bool readable)
{
    m_Data.flags = readable ? (m_Data.flags | kSubstanceReadable) : (m_Data.flags & ~uint32_t(kSubstanceReadable));
}

void ProceduralMaterial::SetTextures(const std::vector<ProceduralTexture*>& textures)
{
    m_Textures.clear();
    for (ProceduralTexture* texture : textures)
    {
        ObjectReferenceField<ProceduralTexture> reference;
        // A null texture keeps its place as ID 0, so the indices still match the given list.
        // RebuildOutputList marks the material as failed when it meets such an entry.
        reference.SetInstanceID(texture != nullptr ? texture->GetInstanceID() : 0);
        m_Textures.push_back(reference);
    }
}

void ProceduralMaterial::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Set before anything is queued, because worker copies and error reports carry this ID.
    m_Data.materialID = GetInstanceID();
    RebuildOutputList();
    m_Data.flags |= kSubstanceFullRegeneration;
    for (ProceduralTextureDesc& desc : m_Data.outputs)
    {
        // The upper half of alphaSourceUID holds the persistent UID of the output that supplies
        // the alpha. It is filled in once, from the first output whose type matches: UID 7 adds
        // 0x700000000 and leaves the lower 32 bits alone.
        if (desc.alphaSource == 0 || (desc.alphaSourceUID >> 32) != 0)
            continue;
        for (const ProceduralTextureDesc& other : m_Data.outputs)
            if (other.type == desc.alphaSource)
            {
                desc.alphaSourceUID |= uint64_t(other.PersistentUID()) << 32;
                break;
            }
    }
    // Only these two behaviours generate on load. The count is set to 1, not raised, and is set
    // before queuing because QueueSubstance may lower it again.
    const int32_t behavior = m_Data.loadingBehavior;
    if ((behavior == kProceduralLoadingGenerate || behavior == kProceduralLoadingCache) && !m_Data.IsFailed())
    {
        m_PendingGenerations = 1;
        QueueSubstance(*this, false);
    }
    if (m_Data.HasFlag(kSubstanceAnimated))
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->AddAnimated(GetInstanceID());
}

void ProceduralMaterial::RebuildOutputList()
{
    if (m_Textures.empty())
        return;
    SubstancePackageData* package = FindSubstancePackage(m_SubstancePackage.GetInstanceID());
    if (package == nullptr)
    {
        m_SubstancePackage.SetInstanceID(0);
        // Baked-and-discarded textures are the one case where a missing package is no failure; the
        // code then goes on with null package data.
        if (m_Data.loadingBehavior != kProceduralLoadingBakeAndDiscard)
        {
            m_Data.flags |= kSubstanceFailed;
            return;
        }
    }
    m_Data.SetPackageData(package);
    // Slots follow the image inputs in list order, the same count the worker uses. They are added
    // when short and never removed here. A texture that no longer exists becomes ID 0, for which
    // ApplyTextureInput supplies zeros.
    size_t slot = 0;
    for (const SubstanceInput& input : m_Data.inputs)
    {
        if (input.internalType != 5)
            continue;
        if (slot >= m_Data.imageSlots.size())
            m_Data.imageSlots.emplace_back();
        m_Data.imageSlots[slot++].textureID = PPtrToObject(input.value.texture) != nullptr ? input.value.texture : 0;
    }
    m_Data.outputs.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = dynamic_instanceID_cast<ProceduralTexture>(m_Textures[i].GetInstanceID());
        // One texture that cannot be found fails the whole material and ends the rebuild, leaving
        // the later outputs without a fresh description.
        if (texture == nullptr)
        {
            m_Textures[i].SetInstanceID(0);
            m_Data.outputs[i] = ProceduralTextureDesc();
            m_Data.flags |= kSubstanceFailed;
            return;
        }
        m_Data.outputs[i] = texture->GetDescForMaterial();
        // A texture is taken over only when its owner no longer exists, so a clone that shares
        // textures does not take them from the original.
        if (dynamic_instanceID_cast<ProceduralMaterial>(texture->GetOwnerMaterialID()) == nullptr)
            texture->SetOwnerMaterialID(GetInstanceID());
    }
}

void ProceduralMaterial::MainThreadCleanup()
{
    // Runs first, while m_Data still holds the kit handle and this object can still be named by
    // its ID.
    ReleaseData();
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->RemoveAnimated(GetInstanceID());
    Super::MainThreadCleanup();
}

void ProceduralMaterial::ReleaseData()
{
    // The material must leave the handle's user list before ReleaseReferences, since the handle is
    // found through m_Data. Afterwards all inputs are marked, because a handle linked later has
    // received none of their values.
    if (SubstanceSystem* system = GetSubstanceSystem())
        if (SubstanceHandle* handle = m_Data.GetKitHandle())
            system->RemoveHandleUser(handle, GetInstanceID());
    m_Data.FreeSlotImages();
    m_Data.ReleaseReferences();
    for (SubstanceInput& input : m_Data.inputs)
        input.flags |= kSubstanceInputPush;
    m_Data.flags |= kSubstanceFullRegeneration;
}

// Gives the worker its own snapshot, allocated under kMemSubstance, which the receiver has to
// delete with that label. Textures are looked up here so the worker needs only plain data: a
// missing one gets ID 0 and is skipped by SelectOutputs, and the valid flag is refreshed from the
// texture.
ProceduralMaterialData* ProceduralMaterial::CopyDataForWorker() const
{
    ProceduralMaterialData* copy = TOLVA_NEW(ProceduralMaterialData, kMemSubstance)(m_Data);
    for (ProceduralTextureDesc& desc : copy->outputs)
    {
        const ProceduralTexture* texture = dynamic_instanceID_cast<ProceduralTexture>(desc.textureID);
        desc.valid = texture != nullptr && texture->GetDescForMaterial().valid;
        if (texture == nullptr)
            desc.textureID = 0;
    }
    return copy;
}

// ---- Requests ------------------------------------------------------------------------------

bool ProceduralMaterial::QueueForLinking()
{
    // The result is false only when a link message for this material is already waiting. Callers
    // use it to count generations, so "no link needed" and "cannot link" return true as well.
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr || m_Data.IsFailed() || m_Data.GetKitHandle() != nullptr)
        return true;
    for (const SubstanceMessage& m : system->GetWorkerQueue())
        if (m.kind == kSubstanceMessageQueueLink && m.data->materialID == GetInstanceID())
            return false;
    SubstanceMessage message;
    message.kind = kSubstanceMessageQueueLink;
    message.materialID = GetInstanceID();
    message.data = CopyDataForWorker();
    system->PushWorkerMessage(message);
    system->AddLinkRequest();
    return true;
}

// Takes one of three paths: with a kit handle it queues either a budget reduction (release) or a
// generation, and without one it asks for linking. Callers raise m_PendingGenerations beforehand,
// and a request that merges into a waiting one is taken off again here.
void ProceduralMaterial::QueueSubstance(ProceduralMaterial& material, bool release)
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr || material.m_Data.IsFailed() || material.CheckIfFrozen("QueueSubstance"))
        return;
    ProceduralMaterialData& data = material.m_Data;
    if (SubstanceHandle* handle = data.GetKitHandle())
    {
        std::vector<SubstanceMessage>& queue = system->GetWorkerQueue();
        if (release)
        {
            // Materials can share one handle, so the slot images of all its living users are
            // freed, and a single budget message per linked handle is enough.
            for (int32_t id : system->GetHandleUsers(handle))
                if (ProceduralMaterial* user = dynamic_instanceID_cast<ProceduralMaterial>(id))
                    user->m_Data.FreeSlotImages();
            for (const SubstanceMessage& m : queue)
                if (m.kind == kSubstanceMessageMinimumBudget && m.data->linkedHandle == data.linkedHandle)
                    return;
            SubstanceMessage message;
            message.kind = kSubstanceMessageMinimumBudget;
            message.materialID = material.GetInstanceID();
            message.data = material.CopyDataForWorker();
            system->PushWorkerMessage(message);
            return;
        }
        for (SubstanceMessage& m : queue)
            if (m.kind == kSubstanceMessageGenerate && m.data->materialID == material.GetInstanceID())
            {
                // A generation still waits: it takes the newest state instead of a second one.
                ProceduralMaterialData* fresh = material.CopyDataForWorker();
                *m.data = *fresh;
                TOLVA_DELETE(fresh, kMemSubstance);
                // Two quick calls of RebuildTextures take the count from 0 to 1 and then to 2, but
                // only one message waits, so it goes back to 1.
                material.m_PendingGenerations -= 1;
                return;
            }
        SubstanceMessage message;
        message.kind = kSubstanceMessageGenerate;
        message.materialID = material.GetInstanceID();
        message.data = material.CopyDataForWorker();
        system->PushWorkerMessage(message);
        return;
    }
    // These two behaviours start no generation on load, so the flag records that one was asked
    // for. It has to be set before QueueForLinking copies the data.
    const bool doNothing = data.loadingBehavior == kProceduralLoadingDoNothing || data.loadingBehavior == kProceduralLoadingDoNothingAndCache;
    if (IsGameWorldRunning() && doNothing)
        data.flags |= kSubstanceRequested;
    // A link message is already waiting and stands for this request too, so the caller's count is
    // taken back.
    if (!material.QueueForLinking() && !material.IsBakeAndDiscardWhileRunning())
        material.m_PendingGenerations -= 1;
}

void ProceduralMaterial::RebuildTextures()
{
    // A clone still shares its textures with the original and would generate into them.
    // CloneTextures gives it its own and queues the work itself, so nothing more is needed here.
    if (m_Data.HasFlag(kSubstanceSharesTextures))
    {
        CloneTextures(true);
        return;
    }
    if (IsBakeAndDiscardWhileRunning())
        return;
    // Raised before queuing, because QueueSubstance lowers it when the request merges with a
    // waiting one.
    m_PendingGenerations += 1;
    QueueSubstance(*this, false);
}

void ProceduralMaterial::CloneTextures(bool rename)
{
    m_Data.flags &= ~uint32_t(kSubstanceSharesTextures);
    if (IsBakeAndDiscardWhileRunning())
        return;
    for (ObjectReferenceField<ProceduralTexture>& entry : m_Textures)
    {
        const ProceduralTexture* old = dynamic_instanceID_cast<ProceduralTexture>(entry.GetInstanceID());
        if (old == nullptr)
            continue;
        ProceduralTexture* copy = ProceduralTexture::CopyForClone(*old, this);
        if (rename)
            copy->SetName((std::string(old->GetName()) + " (Clone)").c_str());
        // The entry now points to the copy, so the original's texture is no longer reached from
        // this material.
        entry.SetInstanceID(copy->GetInstanceID());
    }
    // The copies need a full computation, so the inputs are marked again. This comes before
    // QueueForLinking, which copies m_Data for the worker.
    for (SubstanceInput& input : m_Data.inputs)
        input.flags |= kSubstanceInputPush;
    m_Data.flags |= kSubstanceFullRegeneration;
    RebuildOutputList();
    if (m_Data.loadingBehavior == kProceduralLoadingDoNothing || m_Data.loadingBehavior == kProceduralLoadingDoNothingAndCache)
        m_Data.flags |= kSubstanceRequested;
    if (QueueForLinking())
        m_PendingGenerations += 1;
}

// Makes a material with the same inputs and package that goes on sharing the original's textures
// until RebuildTextures or CloneTextures separates them. The kit handle is not assigned here; only
// the package data is set.
ProceduralMaterial* ProceduralMaterial::Clone()
{
    Object* object = Object::Produce(TypeOf<ProceduralMaterial>(), TypeOf<ProceduralMaterial>(), 0, kMemBaseObject, kCreateObjectDefault);
    ProceduralMaterial* clone = static_cast<ProceduralMaterial*>(object);
    clone->Reset();
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_Data.prototypeName = m_Data.prototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_GenerateMipmaps = m_GenerateMipmaps;
    clone->m_Textures = m_Textures;
    clone->m_Data.inputs = m_Data.inputs;
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    clone->m_Data.hash = m_Data.hash;
    clone->m_Data.loadingBehavior = m_Data.loadingBehavior;
    clone->m_Data.SetPackageData(m_Data.packageData);
    // Assigned before RebuildOutputList, which may add the failed flag; a later assignment would
    // wipe it out.
    clone->m_Data.flags = (m_Data.flags & ~uint32_t(kSubstanceLinkTimeInputs)) | kSubstanceSharesTextures | kSubstanceKeepLinkedData;
    clone->m_Data.materialID = clone->GetInstanceID();
    // A frozen original gives a clone without an output list.
    if (!m_Data.HasFlag(kSubstanceFrozen))
        clone->RebuildOutputList();
    return clone;
}

// ---- Inputs --------------------------------------------------------------------------------

bool ProceduralMaterial::CheckIfFrozen(const char* method, std::string* message) const
{
    if (!m_Data.HasFlag(kSubstanceFrozen))
        return false;
    if (message != nullptr)
    {
        char text[512];
        std::snprintf(text, sizeof(text), "ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot be used anymore.",
                      GetName(), method);
        *message = text;
    }
    return true;
}

SubstanceInput* ProceduralMaterial::FindInput(const std::string& name)
{
    // Names are searched through the whole list before labels, so the label "size" on the first
    // input cannot hide an input named "size" further down. The pointer leads into m_Data.inputs
    // and is no longer good once that list is replaced.
    for (SubstanceInput& input : m_Data.inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : m_Data.inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

const SubstanceInput* ProceduralMaterial::FindInput(const std::string& name) const
{
    // Dropping const is fine here because the search changes nothing.
    return const_cast<ProceduralMaterial*>(this)->FindInput(name);
}

void ProceduralMaterial::SetProceduralFloat(const std::string& name, float value)
{
    // The whole value is handed over, so on an input with several components the others take the
    // defaults of SubstanceValue.
    SubstanceValue v;
    v.scalar[0] = value;
    SetInputValue(name, v);
}

float ProceduralMaterial::GetProceduralFloat(const std::string& name) const
{
    const SubstanceInput* input = FindInput(name);
    // An unknown name reads as 0.
    return input != nullptr ? input->value.scalar[0] : 0.0f;
}

void ProceduralMaterial::SetInputValue(const std::string& name, const SubstanceValue& value)
{
    if (IsBakeAndDiscardWhileRunning())
    {
        LogTextureMessageFormat(kLogWarning, GetInstanceID(), "ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.",
                                GetName());
        return;
    }
    SubstanceInput* input = FindInput(name);
    if (input == nullptr)
        return;
    // A failed material keeps its inputs and its link as they are.
    if (m_Data.IsFailed())
        return;
    float scalars[4] = {value.scalar[0], value.scalar[1], value.scalar[2], value.scalar[3]};
    const int32_t kitType = input->internalType;
    const bool integer = kitType == 4 || (kitType >= 8 && kitType <= 10);
    // A value that is not in the list falls back to the first entry: with items 1, 2 and 4,
    // setting 3 stores 1.
    if (input->type == 7 && !input->enumValues.empty())
    {
        bool known = false;
        for (const SubstanceEnumItem& item : input->enumValues)
            known = known || int32_t(scalars[0]) == item.value;
        if (!known)
            scalars[0] = float(input->enumValues[0].value);
    }
    else if ((input->flags & kSubstanceInputClamp) != 0)
    {
        // Integers are rounded by adding 0.5 and truncating, and the limits are truncated as well:
        // 2.6 becomes 3, and with a maximum of 2.9 it ends as 2.
        for (float& s : scalars)
            s = integer ? std::clamp(float(int32_t(s + 0.5f)), float(int32_t(input->minimum)), float(int32_t(input->maximum)))
                        : std::clamp(s, input->minimum, input->maximum);
    }
    else if (integer)
    {
        for (float& s : scalars)
            s = float(int32_t(s + 0.5f));
    }
    bool changed = false;
    if (input->type == 9)
    {
        changed = input->value.stringValue != value.stringValue;
        input->value.stringValue = value.stringValue;
    }
    else if (input->type == 8)
    {
        changed = input->value.texture != value.texture;
        input->value.texture = value.texture;
    }
    else
    {
        // Number of components by kit type: 0 to 3 give 1 to 4 floats, 4 gives one integer, and 8
        // to 10 give 2 to 4 integers. Type 9, for example, is 9 - 6 = 3.
        const int components = kitType <= 3 ? kitType + 1 : kitType == 4 ? 1 : kitType >= 8 && kitType <= 10 ? kitType - 6 : 0;
        for (int i = 0; i < components; ++i)
        {
            // The comparison uses the adjusted value: with a maximum of 1 and 1 already stored,
            // setting 5 is no change.
            changed = changed || input->value.scalar[i] != scalars[i];
            input->value.scalar[i] = scalars[i];
        }
    }
    if (changed)
    {
        input->flags |= kSubstanceInputChanged;
        // With caching, the textures may have come from the cache without the kit receiving a
        // single value, and RunComputation has then cleared the push marks. One changed input
        // therefore makes the whole set go out again.
        if (m_Data.loadingBehavior == kProceduralLoadingCache || m_Data.loadingBehavior == kProceduralLoadingDoNothingAndCache)
        {
            m_Data.flags |= kSubstanceInputsChanged | kSubstanceFullRegeneration;
            for (SubstanceInput& each : m_Data.inputs)
                each.flags |= kSubstanceInputPush;
        }
    }
    // A link-time input needs a new link. Releasing the data drops the handle, so the next
    // QueueSubstance finds none and links again. The flag goes as well, so the input is pushed
    // normally from then on. The package data is set again after ReleaseData has let go of its
    // references.
    if (m_Data.HasFlag(kSubstanceLinkTimeInputs) && IsLinkTimeInputName(input->name))
    {
        m_Data.flags &= ~uint32_t(kSubstanceLinkTimeInputs);
        ReleaseData();
        m_Data.SetPackageData(FindSubstancePackage(m_SubstancePackage.GetInstanceID()));
    }
}

// ---- Animation, reload, integration --------------------------------------------------------

void ProceduralMaterial::AnimationStep(ProceduralMaterial& material, float time)
{
    const int32_t rate = material.m_AnimationUpdateRate;
    if (rate <= 0)
        return;
    // A clock that jumped back triggers a step at once; otherwise, with a rate of 42 and a last
    // step at 1.0, the next one comes after 1.042.
    if (time < material.m_LastAnimationTime || time > material.m_LastAnimationTime + float(rate) / 1000.0f)
    {
        material.m_LastAnimationTime = time;
        SubstanceValue value;
        value.scalar[0] = time;
        // The ID is taken first so that the lookup after setting the input can tell whether this
        // material still exists before it is used again.
        const int32_t id = material.GetInstanceID();
        material.SetInputValue("$time", value);
        if (dynamic_instanceID_cast<ProceduralMaterial>(id) == &material)
            material.RebuildTextures();
    }
}

void ProceduralMaterial::ReloadAll(bool unload, bool load)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<ProceduralMaterial>(), objects, true);
    if (objects.empty())
        return;
    // The worker must be idle before textures are unloaded. The second wait at the end lets the
    // queued generations finish before returning.
    SubstanceSystem* system = GetSubstanceSystem();
    if (system != nullptr)
        system->WaitForProcessing();
    // IDs are kept instead of pointers, because a material may be gone by the time its turn comes.
    std::vector<int32_t> ids;
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    for (int32_t id : ids)
    {
        ProceduralMaterial* material = dynamic_instanceID_cast<ProceduralMaterial>(id);
        if (material == nullptr)
            continue;
        bool regenerate = load;
        if (unload)
            for (const ObjectReferenceField<ProceduralTexture>& entry : material->m_Textures)
                if (ProceduralTexture* texture = dynamic_instanceID_cast<ProceduralTexture>(entry.GetInstanceID()))
                {
                    const int32_t state = texture->GetDesc().uploadState;
                    if (state == kProceduralUploadBaked || state == kProceduralUploadGenerated)
                    {
                        // Clearing valid makes SelectOutputs ask for this output again.
                        texture->GetDescForWriting().valid = false;
                        texture->UnloadFromGfxDevice(false);
                    }
                    else
                    {
                        // A texture in another upload state stops the regeneration of the whole
                        // material.
                        regenerate = false;
                    }
                }
        if (!regenerate)
            continue;
        // These textures are uploaded again from what they hold; the kit is not involved.
        if (material->m_Data.loadingBehavior == kProceduralLoadingBakeAndDiscard)
        {
            for (const ObjectReferenceField<ProceduralTexture>& entry : material->m_Textures)
                if (ProceduralTexture* texture = dynamic_instanceID_cast<ProceduralTexture>(entry.GetInstanceID()))
                    texture->ReloadToGfxDevice();
            continue;
        }
        for (SubstanceInput& input : material->m_Data.inputs)
            input.flags |= kSubstanceInputPush;
        material->m_Data.flags |= kSubstanceFullRegeneration;
        material->RebuildTextures();
    }
    if (system != nullptr)
        system->WaitForProcessing();
}

void ProceduralMaterial::Integrate(ProceduralMaterial& material, ProceduralMaterialData& data)
{
    // Values set while the worker had the copy survive the merge.
    std::vector<SubstanceValue> kept;
    for (const SubstanceInput& input : material.m_Data.inputs)
        kept.push_back(input.value);
    material.m_Data = data;
    // Values are matched by position, so the copy must list its inputs in the same order as the
    // live material.
    for (size_t i = 0; i < kept.size() && i < material.m_Data.inputs.size(); ++i)
        material.m_Data.inputs[i].value = kept[i];
    for (ProceduralTextureDesc& desc : material.m_Data.outputs)
        if (ProceduralTexture* texture = dynamic_instanceID_cast<ProceduralTexture>(desc.textureID))
        {
            // The texture takes the description first and its own valid flag is read back, so that
            // the two agree. Outputs whose texture has been destroyed are passed over.
            texture->SetDescFromMaterial(desc);
            desc.valid = texture->GetDesc().valid;
        }
}
