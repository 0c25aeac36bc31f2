/*
 * Links the substances of several materials into one block of data and opens a single kit handle
 * on it, which the materials then share through a counted record. PackSubstances pushes the
 * packages, lets ShuffleOutputs define the final outputs, links, and then looks up where each
 * material's inputs ended up. Persistent UIDs stay fixed throughout, while current UIDs and linked
 * identifiers follow the renumbering that the linker reports through a callback. A material that
 * fails is flagged and left out, and the rest carry on; a failure of the shared link flags all
 * those still taking part.
 */
#include "graphics/procedural/SubstanceLinker.h"

#include <algorithm>
#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "graphics/procedural/ProceduralTypes.h"
#include "graphics/procedural/SubstancePackage.h"
#include "graphics/procedural/SubstanceSystem.h"
#include "graphics/textures/Texture.h"

namespace
{
// The data being pushed; the linker's UID callback renumbers its outputs and inputs.
ProceduralMaterialData* gLinkingData = nullptr;

// Called by the linker when a UID has to change during a push. Kind 0 concerns outputs, other
// kinds inputs. The match is on the persistent UID: if 10 becomes 50, the output with persistent
// UID 10 gets current UID 50, and so does the alpha UID of outputs that use 10 as their alpha
// source. For outputs the loop therefore goes on after a match, while for inputs it stops at the
// first.
void OnLinkerUIDChanged(uint32_t kind, uint32_t oldUid, uint32_t newUid)
{
    ProceduralMaterialData* data = gLinkingData;
    if (data == nullptr)
        return;
    if (kind == 0)
    {
        for (ProceduralTextureDesc& desc : data->outputs)
        {
            if (desc.PersistentUID() == oldUid)
                desc.SetCurrentUID(newUid);
            if (desc.AlphaPersistentUID() == oldUid)
                desc.SetAlphaCurrentUID(newUid);
        }
        return;
    }
    for (SubstanceInput& input : data->inputs)
        if (input.internalIdentifier == oldUid)
        {
            input.linkedIdentifier = newUid;
            return;
        }
}

void MarkFailed(ProceduralMaterialData* data) { data->flags |= kSubstanceFailed; }

void MarkAllFailed(const std::vector<ProceduralMaterialData*>& list)
{
    for (ProceduralMaterialData* data : list)
        MarkFailed(data);
}

void LogLinkError(const char* text, int32_t materialID) { LogTextureMessage(text, kLogError, materialID); }

// Resolves missing input identifiers through a link of the package alone.
bool ProbeInputIdentifiers(ProceduralMaterialData& data)
{
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    SubstanceHandle* handle = nullptr;
    bool ok = substanceLinkerContextInit(&context, kSubstanceLinkerVersion, kSubstanceLinkerTarget) == 0 &&
              substanceLinkerHandleInit(&linker, context) == 0 &&
              substanceLinkerHandlePushAssemblyMemory(linker, data.packageData->assembly.data(), data.packageData->assembly.size()) == 0;
    const void* bytes = nullptr;
    size_t size = 0;
    ok = ok && substanceLinkerHandleLink(linker, &bytes, &size) == 0;
    SubstanceSystem* system = GetSubstanceSystem();
    if (ok && system != nullptr && substanceHandleInit(&handle, system->GetContext(), bytes, size) == 0)
    {
        for (SubstanceInput& input : data.inputs)
        {
            SubstanceInputDesc desc{};
            if (substanceHandleGetInputDesc(handle, input.internalIndex, &desc) == 0)
                input.internalIdentifier = desc.identifier;
        }
        // The handle was opened on bytes that belong to the linker, so it is released before the
        // linker is.
        substanceHandleRelease(handle);
    }
    if (linker != nullptr)
        substanceLinkerHandleRelease(linker);
    if (context != nullptr)
        substanceLinkerContextRelease(context);
    return ok;
}

// The linker was created from the context and therefore goes first. Either may be null after a
// partial setup, and both are null afterwards.
void ReleaseLinker(SubstanceLinkerHandle*& linker, SubstanceLinkerContext*& context)
{
    if (linker != nullptr)
        substanceLinkerHandleRelease(linker);
    if (context != nullptr)
        substanceLinkerContextRelease(context);
    linker = nullptr;
    context = nullptr;
}

// Frees the record without touching its kit handle, so it suits a record that has none yet;
// otherwise Release is the way. Shared bytes belong to the package and are left alone. The
// explicit destructor call matches the placement new in PackSubstances.
void FreeLinkedRecord(SubstanceLinkedHandle* record)
{
    if (!record->shared && record->linkedData != nullptr)
        TOLVA_FREE(kMemSubstance, record->linkedData);
    record->~SubstanceLinkedHandle();
    TOLVA_FREE(kMemSubstance, record);
}
} // namespace

void SubstanceLinkedHandle::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (refCount.fetch_sub(1) != 1)
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    if (system != nullptr)
        system->ForgetLinkedHandle(this);
    // The kit handle was opened on linkedData, so it has to be gone before FreeLinkedRecord frees
    // those bytes.
    if (kitHandle != nullptr)
    {
        if (system != nullptr)
            system->ReleaseKitHandle(kitHandle);
        else
            substanceHandleRelease(kitHandle);
    }
    kitHandle = nullptr;
    FreeLinkedRecord(this);
}

// Replaces each output with a new linker output that has the wanted pixel format, mips and channel
// order, and stores its UID as the current one. In a channel entry the numbers after the UID are
// the source channel, the low level and the high level, so 0, 1 passes a value through and 1, 0
// inverts it. Returns the first linker error; outputs handled before it keep their new UIDs.
int32_t ShuffleOutputs(SubstanceLinkerHandle* linker, std::vector<ProceduralTextureDesc>& outputs, std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTextureDesc& desc : outputs)
    {
        // Kept because the current UID is overwritten below, while PackSubstances still needs the
        // old one to select outputs.
        desc.uidBeforeShuffle = desc.CurrentUID();
        const uint32_t uid = desc.CurrentUID();
        SubstanceShuffle shuffle{};
        if (desc.usageCode == 4)
        {
            // Red, blue and alpha pass through and green is inverted, so a green of 0.25 comes out
            // as 0.75.
            shuffle.channels[0] = {uid, 0, 0, 1};
            shuffle.channels[1] = {uid, 1, 1, 0};
            shuffle.channels[2] = {uid, 2, 0, 1};
            shuffle.channels[3] = {uid, 3, 0, 1};
            shuffle.useLevels = 1;
        }
        else if (desc.usageCode == 3)
        {
            // Red moves to alpha, green is inverted in place, and equal levels of 1 and 1 make the
            // other two channels constant. A source with red 0.2 and green 0.7 becomes 1, 0.3, 1,
            // 0.2.
            shuffle.channels[0] = {uid, 1, 1, 1};
            shuffle.channels[1] = {uid, 1, 1, 0};
            shuffle.channels[2] = {uid, 1, 1, 1};
            shuffle.channels[3] = {uid, 0, 0, 1};
            shuffle.useLevels = 1;
        }
        else
        {
            for (uint32_t c = 0; c < 3; ++c)
                shuffle.channels[c] = {uid, c, 0, 1};
            // Alpha comes from the chosen source output if there is one, and otherwise from the
            // output itself. A grayscale source is read from channel 0, another from channel 3.
            const uint32_t alphaUid = desc.alphaSource != 0 && desc.AlphaCurrentUID() != 0 ? desc.AlphaCurrentUID() : uid;
            shuffle.channels[3] = {alphaUid, desc.alphaSourceIsGrayscale ? 0u : 3u, 0, 1};
            shuffle.useLevels = 0;
            if (desc.alphaSourceIsInverted)
            {
                shuffle.channels[3].levelLow = 1;
                shuffle.channels[3].levelHigh = 0;
                shuffle.useLevels = 1;
            }
        }
        uint32_t newUid = 0;
        const int32_t code = substanceLinkerHandleCreateOutputEx(linker, &newUid, TextureFormatToKitPixelFormat(desc.generatedFormat),
                                                                 desc.mipmaps, 2, &shuffle);
        if (code != 0)
            return code;
        desc.SetCurrentUID(newUid);
        // An input that alters the alpha source also alters this output, so the output joins the
        // input's list. With altered UIDs 10 and 30, an output 20 whose alpha source is 30 turns
        // the list into 10, 20, 30. Inserting at the lower bound keeps it sorted and free of
        // duplicates, which the binary search depends on.
        if (desc.alphaSource != 0)
            for (SubstanceInput& input : inputs)
            {
                std::vector<uint32_t>& altered = input.alteredTexturesUID;
                if (std::binary_search(altered.begin(), altered.end(), desc.AlphaPersistentUID()))
                {
                    const auto at = std::lower_bound(altered.begin(), altered.end(), desc.PersistentUID());
                    if (at == altered.end() || *at != desc.PersistentUID())
                        altered.insert(at, desc.PersistentUID());
                }
            }
    }
    return 0;
}

// Runs one link for the whole list. On success the materials that took part hold the same linked
// record, with internalIndex giving each input's position in it; the failures are marked with
// kSubstanceFailed.
void PackSubstances(const std::vector<ProceduralMaterialData*>& list)
{
    if (list.empty())
        return;
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    if (substanceLinkerContextInit(&context, kSubstanceLinkerVersion, kSubstanceLinkerTarget) != 0 ||
        substanceLinkerContextSetCallback(context, kSubstanceLinkerCallbackUIDCollision, reinterpret_cast<void*>(&OnLinkerUIDChanged)) != 0 ||
        substanceLinkerHandleInit(&linker, context) != 0)
    {
        ErrorString("Failed to initialize substance linker");
        MarkAllFailed(list);
        ReleaseLinker(linker, context);
        return;
    }

    std::vector<ProceduralMaterialData*> linked;
    for (ProceduralMaterialData* data : list)
    {
        // Materials that bake and discard need no link and are passed over without being marked as
        // failed.
        if (data->IsFailed() || data->loadingBehavior == kProceduralLoadingBakeAndDiscard)
            continue;
        if (data->packageData == nullptr)
        {
            MarkFailed(data);
            continue;
        }
        // The callback has no parameter for the material, so this pointer tells it whose UIDs to
        // renumber while the package is pushed.
        gLinkingData = data;
        // Current UIDs restart from the persistent ones before the push, since the callback
        // overwrites just those that collide. Resetting them after the push would lose the
        // renumbering.
        for (ProceduralTextureDesc& desc : data->outputs)
            desc.SetCurrentUID(desc.PersistentUID());
        // The first input stands for all of them, because the probe fills in the identifiers of
        // the whole list at once.
        if (!data->inputs.empty() && data->inputs[0].internalIdentifier == 0 && !ProbeInputIdentifiers(*data))
        {
            LogLinkError("Failed to initialize substance linker", data->materialID);
            MarkFailed(data);
            continue;
        }
        for (SubstanceInput& input : data->inputs)
            input.linkedIdentifier = input.internalIdentifier;
        for (ProceduralTextureDesc& desc : data->outputs)
            desc.SetAlphaCurrentUID(desc.AlphaPersistentUID());
        SubstancePackageData& package = *data->packageData;
        // One push serves different prototypes of the same package, but a second material with the
        // same prototype needs its own instance. For prototypes A, B, A from one package, the
        // first and third materials push and the second does not.
        if (!package.pushed || package.pushedPrototypes.count(data->prototypeName) != 0)
        {
            if (substanceLinkerHandlePushAssemblyMemory(linker, package.assembly.data(), package.assembly.size()) != 0)
            {
                LogLinkError("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", data->materialID);
                MarkFailed(data);
                continue;
            }
            package.pushed = true;
        }
        package.pushedPrototypes.insert(data->prototypeName);
        // Comes after the push, because it builds on the current UIDs the callback may just have
        // changed.
        const int32_t code = ShuffleOutputs(linker, data->outputs, data->inputs);
        if (code != 0)
        {
            LogTextureMessageFormat(kLogError, data->materialID, "Failed to pack substance (ShuffleOutputs, %d)", code);
            MarkFailed(data);
            continue;
        }
        if (data->HasFlag(kSubstanceLinkTimeInputs))
            for (const SubstanceInput& input : data->inputs)
            {
                if (!IsLinkTimeInputName(input.name))
                    continue;
                int32_t values[4];
                // The kit takes integers here, so the float values are cut towards zero: 10.0
                // becomes 10 and 2.7 becomes 2.
                for (int i = 0; i < 4; ++i)
                    values[i] = int32_t(input.value.scalar[i]);
                if (substanceLinkerHandleSetConstantInput(linker, input.linkedIdentifier, values) != 0)
                    break;
            }
        linked.push_back(data);
    }
    gLinkingData = nullptr;

    if (!linked.empty())
    {
        if (substanceLinkerHandleSelectOutputs(linker, 2, 0) != 0)
        {
            ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
            MarkAllFailed(linked);
            linked.clear();
        }
        // Walking from the back lets a failing material be erased without shifting those still to
        // visit. If the one at index 1 of three fails, index 0 comes next and is unaffected.
        for (size_t i = linked.size(); i-- > 0;)
        {
            ProceduralMaterialData* data = linked[i];
            for (const ProceduralTextureDesc& desc : data->outputs)
            {
                const int32_t code = substanceLinkerHandleSelectOutputs(linker, 1, desc.uidBeforeShuffle);
                if (code != 0)
                {
                    LogTextureMessageFormat(kLogError, data->materialID, "Failed to pack substance (Substance_Linker_Select_Select, %d)", code);
                    MarkFailed(data);
                    linked.erase(linked.begin() + ptrdiff_t(i));
                    break;
                }
            }
        }
    }
    // Packages' pushed state lasts one link.
    auto clearPushed = [&]() {
        for (ProceduralMaterialData* data : list)
            if (data->packageData != nullptr)
            {
                data->packageData->pushed = false;
                data->packageData->pushedPrototypes.clear();
            }
    };
    if (linked.empty())
    {
        clearPushed();
        ReleaseLinker(linker, context);
        return;
    }

    void* memory = MemoryAllocate(sizeof(SubstanceLinkedHandle), 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        MarkAllFailed(linked);
        clearPushed();
        ReleaseLinker(linker, context);
        return;
    }
    SubstanceLinkedHandle* record = new (memory) SubstanceLinkedHandle();
    ProceduralMaterialData* first = linked.front();
    SubstancePackageData& package = *first->packageData;
    // Linked data can be kept with the package only when it holds a single material; a combined
    // link depends on which materials happened to be in it.
    const bool alone = linked.size() == 1 && first->HasFlag(kSubstanceKeepLinkedData);
    const SubstancePackageData::LinkedBlock* stored = alone ? package.FindLinkedData(first->prototypeName) : nullptr;
    const void* bytes = nullptr;
    size_t size = 0;
    // When the package already has linked data for this prototype, the link is skipped and bytes
    // stays null, which is fine because the stored branch below does not read it.
    if (stored == nullptr && substanceLinkerHandleLink(linker, &bytes, &size) != 0)
    {
        LogLinkError("Failed to pack substances (substanceLinkerHandleLink)", first->materialID);
        MarkAllFailed(linked);
        FreeLinkedRecord(record);
        clearPushed();
        ReleaseLinker(linker, context);
        return;
    }
    if (alone)
    {
        // If storing fails, stored stays null and the record gets its own copy below, so the
        // material still works and only the reuse is lost.
        if (stored == nullptr && package.StoreLinkedData(first->prototypeName, bytes, size))
            stored = package.FindLinkedData(first->prototypeName);
        else if (stored == nullptr)
            WarningStringMsg("Failed to save SBSBIN data for material %s", first->prototypeName.c_str());
    }
    // Only bytes the package keeps are shared: a clone linked together with other materials gets
    // an owned copy, which must go with the record.
    if (stored != nullptr)
    {
        record->linkedData = stored->bytes;
        record->linkedSize = stored->size;
        record->shared = true;
    }
    else
    {
        // An empty result still asks for one byte, so a null pointer can only mean that memory ran
        // out.
        record->linkedData = static_cast<uint8_t*>(
            MemoryAllocate(size != 0 ? size : 1, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (record->linkedData == nullptr)
        {
            ErrorString("Could not allocate memory for Substance linked data");
            MarkAllFailed(linked);
            FreeLinkedRecord(record);
            clearPushed();
            ReleaseLinker(linker, context);
            return;
        }
        // The linked bytes belong to the linker, which is released just below, so they have to be
        // copied before that.
        std::memcpy(record->linkedData, bytes, size);
        record->linkedSize = size;
    }
    clearPushed();
    ReleaseLinker(linker, context);

    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr || substanceHandleInit(&record->kitHandle, system->GetContext(), record->linkedData, record->linkedSize) != 0)
    {
        LogLinkError("Failed to pack substances (substanceHandleInit)", first->materialID);
        MarkAllFailed(linked);
        // No material has taken the record yet, so this drops the only reference and frees it
        // together with its bytes.
        record->Release();
        return;
    }
    for (ProceduralMaterialData* data : linked)
    {
        bool failed = false;
        for (SubstanceInput& input : data->inputs)
        {
            // Positions in the combined data differ from those in the package alone, so each input
            // is searched for by its linked identifier until the kit reports no further input. If
            // the identifier turns up at n = 3, internalIndex becomes 3.
            input.internalIndex = uint32_t(-1);
            SubstanceInputDesc desc{};
            for (uint32_t n = 0; substanceHandleGetInputDesc(record->kitHandle, n, &desc) == 0; ++n)
                if (desc.identifier == input.linkedIdentifier)
                {
                    input.internalIndex = n;
                    break;
                }
            // Inputs fixed at link time were turned into constants and may be absent from the
            // result, so only the others count as failures when they are not found.
            if (input.internalIndex == uint32_t(-1) && !(data->HasFlag(kSubstanceLinkTimeInputs) && IsLinkTimeInputName(input.name)))
                failed = true;
        }
        if (failed)
        {
            LogLinkError("Failed to pack substances (SubstanceInputDesc)", data->materialID);
            MarkFailed(data);
            continue;
        }
        data->SetLinkedHandle(record);
    }
    // Gives up the reference held since creation. The materials keep the record alive with their
    // own; if all of them failed above, it is freed here.
    record->Release();
}
