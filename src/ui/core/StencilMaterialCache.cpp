/*
 * Hands out and takes back reference-counted material copies that carry stencil settings, all held
 * in one static list. Acquire either returns the base material untouched or searches the list for
 * an entry with the same base and settings, adding a new entry when none matches. Release finds
 * the entry by its copy and destroys that copy when the count reaches zero, so each counted
 * Acquire needs one Release. ReleaseAll empties the list whatever the counts are.
 */
#include "ui/core/StencilMaterialCache.h"

#include <string>

#include "api/logging/Debug.h"
#include "ui/core/ObjectDisposal.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

Ref<StencilMaterialCache::EntryList> StencilMaterialCache::Entries()
{
    // The list is created on first use, so the other methods go through Entries() and never touch
    // m_List directly.
    if (m_List.Get() == nullptr)
        m_List = EntryList::New();
    return m_List.Get();
}

namespace
{
Ref<System::String> StencilName(const char* name) { return System::String::New(name); }

std::string MaterialName(const Ref<Material>& material)
{
    Ref<System::String> name = material->get_name();
    return name.Get() != nullptr ? name->ToUtf8() : std::string();
}
} // namespace

Ref<Material> StencilMaterialCache::Acquire(Ref<Material> baseMat, int32_t stencilID, int32_t operation, int32_t compareFunction,
                                            int32_t colorWriteMask, int32_t readMask, int32_t writeMask)
{
    // Mask 15 has all four channel bits set, so with no stencil reference the copy would change
    // nothing. Reference 0 with mask 0 still goes on to get a copy, because its colour writes
    // differ.
    if (stencilID <= 0 && colorWriteMask == 15)
        return baseMat;
    if (TolvaEngine::Object::op_Equality(baseMat, nullptr))
        return baseMat;

    // Without every stencil property the shader cannot mask: the graphic draws unmasked.
    for (const char* property : {StencilProperties::kStencil, StencilProperties::kStencilOp, StencilProperties::kStencilComp,
                                 StencilProperties::kStencilReadMask, StencilProperties::kStencilWriteMask,
                                 StencilProperties::kColorMask})
    {
        // The first missing property ends the request: one warning is logged, and no entry is made
        // or counted.
        if (!baseMat->HasProperty(StencilName(property)))
        {
            Debug::LogWarning(System::String::New("Material " + MaterialName(baseMat) + " has no '" + property +
                                                  "' property, so it cannot be used for masking."),
                              baseMat);
            return baseMat;
        }
    }

    Ref<EntryList> list = Entries();
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<StencilMaterialEntry> entry = (*list)[i];
        // All six settings must match along with the base material. The alpha clip flag is left
        // out because it follows from operation and writeMask, which are compared.
        if (TolvaEngine::Object::op_Equality(entry->baseMaterial, baseMat) && entry->stencilRef == stencilID &&
            entry->operation == operation && entry->compare == compareFunction && entry->readMask == readMask &&
            entry->writeMask == writeMask && entry->colorMask == colorWriteMask)
        {
            // Two equal requests leave the count at 2; the first Release brings it to 1 and keeps
            // the copy, the second brings it to 0 and destroys it.
            ++entry->refCount;
            return entry->customMaterial;
        }
    }

    Ref<StencilMaterialEntry> entry = cilnat::NewObject<StencilMaterialEntry>();
    entry->refCount = 1;
    entry->baseMaterial = baseMat;
    entry->customMaterial = cilnat::NewObject<Material>(baseMat);
    entry->customMaterial->set_hideFlags(HideFlags::HideAndDontSave);
    entry->stencilRef = stencilID;
    entry->operation = operation;
    entry->compare = compareFunction;
    entry->readMask = readMask;
    entry->writeMask = writeMask;
    entry->colorMask = colorWriteMask;
    // Only a pattern that is written needs the transparent pixels clipped away.
    entry->useAlphaClip = operation != kStencilOpKeep && writeMask > 0;

    Ref<Material> copy = entry->customMaterial;
    copy->set_name(System::String::New("Stencil Id:" + std::to_string(stencilID) + ", Op:" + std::to_string(operation) +
                                       ", Comp:" + std::to_string(compareFunction) + ", WriteMask:" + std::to_string(writeMask) +
                                       ", ReadMask:" + std::to_string(readMask) + ", ColorMask:" + std::to_string(colorWriteMask) +
                                       ", AlphaClip:" + (entry->useAlphaClip ? "True" : "False") + " (" + MaterialName(baseMat) +
                                       ")"));
    copy->SetInt(StencilName(StencilProperties::kStencil), stencilID);
    copy->SetInt(StencilName(StencilProperties::kStencilOp), operation);
    copy->SetInt(StencilName(StencilProperties::kStencilComp), compareFunction);
    copy->SetInt(StencilName(StencilProperties::kStencilReadMask), readMask);
    copy->SetInt(StencilName(StencilProperties::kStencilWriteMask), writeMask);
    copy->SetInt(StencilName(StencilProperties::kColorMask), colorWriteMask);
    // This property is not among the required ones tested above, so a shader without it can still
    // mask and is simply not given the value.
    if (copy->HasProperty(StencilName(StencilProperties::kUseAlphaClip)))
        copy->SetInt(StencilName(StencilProperties::kUseAlphaClip), entry->useAlphaClip ? 1 : 0);
    // The keyword is switched explicitly both ways, so the copy's state follows this entry and not
    // whatever it took over from the base material. Replace (2) with write mask 255 enables it;
    // Keep (0) disables it.
    if (entry->useAlphaClip)
        copy->EnableKeyword(StencilName(StencilProperties::kAlphaClipKeyword));
    else
        copy->DisableKeyword(StencilName(StencilProperties::kAlphaClipKeyword));

    list->Add(entry);
    return copy;
}

void StencilMaterialCache::Release(Ref<Material> customMat)
{
    if (customMat.Object() == nullptr)
        return;
    Ref<EntryList> list = Entries();
    // A material that belongs to no entry runs through the loop without effect.
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<StencilMaterialEntry> entry = (*list)[i];
        // The reference itself is compared: a copy destroyed by ReleaseAll is still found.
        if (entry->customMaterial.Object() != customMat.Object())
            continue;
        if (--entry->refCount == 0)
        {
            ObjectDisposal::DisposeNow(entry->customMaterial);
            entry->baseMaterial = nullptr;
            // Removing inside the loop is sound only because the method returns right after,
            // before the shifted indices are used.
            list->RemoveAt(i);
        }
        return;
    }
}

void StencilMaterialCache::ReleaseAll()
{
    Ref<EntryList> list = Entries();
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<StencilMaterialEntry> entry = (*list)[i];
        // Counts are not consulted, so a caller still holding a copy is left with a destroyed
        // material. The next Acquire with the same settings builds a new one.
        ObjectDisposal::DisposeNow(entry->customMaterial);
        entry->baseMaterial = nullptr;
    }
    list->Clear();
}
} // namespace TolvaEngine::UI
