/*
 * Keeps two forms of the same variant list: m_Shaders, which is serialized with keywords as text,
 * and m_Set, which holds parsed keyword sets and does the warm-up. AddVariant extends both, while
 * loading, remapping and clearing change the stored form and then rebuild the set from it. The
 * preloaded collections are reached through an installed walk function, which calls back into
 * WarmUpCollection for each one.
 */
#include "shaders/variants/ShaderVariantCollection.h"

#include <sstream>

#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/SerializeTraits.h"
#include "shaders/shader/Shader.h"

namespace
{
PreloadedShaderCollectionsWalk gPreloadedWalk = nullptr;

void WarmUpCollection(Object& collection, void*)
{
    if (collection.Is<ShaderVariantCollection>())
        static_cast<ShaderVariantCollection&>(collection).WarmUp();
}

// Splits on whitespace, so repeated spaces add nothing and an empty text gives an empty set. Names
// not seen before are registered with the keyword map; a name that gets a negative index is left
// out.
ShaderKeywordSet ParseKeywords(const std::string& names)
{
    ShaderKeywordSet set;
    std::istringstream words(names);
    std::string word;
    while (words >> word)
    {
        const int32_t index = ShaderKeywordMap::GetOrCreateKeyword(word.c_str());
        if (index >= 0)
            set.Enable(index);
    }
    return set;
}
} // namespace

void ShaderVariantCollection::RegisterClass()
{
    RegisterObjectClass<ShaderVariantCollection>(ObjectClassDescription{
        "ShaderVariantCollection", "", kShaderVariantCollectionClassID, false, true, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(ShaderVariantCollection)

void RegisterShaderClassWithCollections()
{
    Shader::RegisterClass();
    ShaderVariantCollection::RegisterClass();
}

ShaderVariantCollection::ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

ShaderVariantCollection::~ShaderVariantCollection() = default;

template<class TransferFunction>
void ShaderVariantCollection::StoredVariant::Transfer(TransferFunction& transfer)
{
    // These strings are the field names of the stored form, so renaming one stops existing assets
    // from matching it.
    transfer.Transfer(keywords, "keywords");
    transfer.Transfer(passType, "passType");
}

template<class TransferFunction>
void ShaderVariantCollection::StoredShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(variants, "variants");
}

template<class TransferFunction>
void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAsMap(transfer, m_Shaders, "m_Shaders");
    // Read or remapped references: the warm-up set follows them (a new load warms up again).
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemapping)
        RebuildVariantSet();
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(ShaderVariantCollection)

void ShaderVariantCollection::AddVariant(Shader* shader, const std::string& keywords, int32_t passType)
{
    // A null shader is filed under ID 0; such variants are listed and counted, but the warm-up
    // skips them.
    const int32_t id = shader != nullptr ? shader->GetInstanceID() : 0;
    StoredShader* entry = nullptr;
    for (auto& [reference, stored] : m_Shaders)
        if (reference.GetInstanceID() == id)
            entry = &stored;
    if (entry == nullptr)
    {
        m_Shaders.emplace_back();
        m_Shaders.back().first.SetInstanceID(id);
        entry = &m_Shaders.back().second;
    }
    // Duplicates are not filtered: adding the same variant twice lists, counts and applies it
    // twice.
    entry->variants.push_back(StoredVariant{keywords, passType});
    // This does not reset the warmed-up state, so a variant added after a warm-up is not applied
    // until the set is rebuilt and warmed up again.
    m_Set.AddVariant(id, ParseKeywords(keywords), passType);
}

void ShaderVariantCollection::Clear()
{
    m_Shaders.clear();
    // Rebuilding from the empty list also clears the warmed-up state.
    RebuildVariantSet();
}

int32_t ShaderVariantCollection::GetVariantCount() const
{
    size_t count = 0;
    for (const auto& entry : m_Shaders)
        count += entry.second.variants.size();
    return int32_t(count);
}

void ShaderVariantCollection::WarmUp() { m_Set.WarmUp(); }

void ShaderVariantCollection::RebuildVariantSet()
{
    // Starting from a fresh set avoids doubled variants and lets WarmUp run again. Remapping needs
    // this too, because the set is keyed by instance ID.
    m_Set = ShaderVariantSet();
    for (const auto& [reference, stored] : m_Shaders)
        for (const StoredVariant& variant : stored.variants)
            m_Set.AddVariant(reference.GetInstanceID(), ParseKeywords(variant.keywords), variant.passType);
}

void SetPreloadedShaderCollectionsWalk(PreloadedShaderCollectionsWalk walk) { gPreloadedWalk = walk; }

void WarmUpPreloadedShaderCollections()
{
    // Repeating the walk is cheap, since a collection already warmed up returns at once.
    if (gPreloadedWalk != nullptr)
        gPreloadedWalk(&WarmUpCollection, nullptr);
}
