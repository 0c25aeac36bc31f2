/*
 * Builds and copies the record that rendering reads, keeps its tag overrides in a sorted vector,
 * and applies a pass with the record's sheet, state hash and keywords. The tag methods share one
 * binary search, so they rely on the vector staying sorted by tag. Applying a pass alters the
 * caller's context just for the length of the call.
 */
#include "shaders/material/SharedMaterialData.h"

#include <algorithm>

#include "core/memory/MemoryManager.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/shader/Shader.h"

SharedMaterialData::SharedMaterialData(MemLabelId label_)
    : ThreadSharedObject(label_), properties(label_), disabledPasses(label_)
{
}

// The base is built from the label alone, so the copy does not take over the source's reference
// count. The shader is copied as a bare pointer.
SharedMaterialData::SharedMaterialData(MemLabelId label_, const SharedMaterialData& other)
    : ThreadSharedObject(label_),
      shader(other.shader),
      properties(other.properties.GetMemLabel(), other.properties),
      keywords(other.keywords),
      shadowCasterHash(other.shadowCasterHash),
      stateHash(other.stateHash),
      flags(other.flags),
      ownerMaterial(other.ownerMaterial),
      disabledPasses(label_),
      tags(other.tags)
{
    disabledPasses.assign(other.disabledPasses.begin(), other.disabledPasses.end());
}

SharedMaterialData::~SharedMaterialData() = default;

SharedMaterialData* SharedMaterialData::Create()
{
    return TOLVA_NEW(SharedMaterialData, kMemMaterial)(kMemMaterial);
}

SharedMaterialData* SharedMaterialData::CreateCopy(const SharedMaterialData& other)
{
    return TOLVA_NEW(SharedMaterialData, kMemMaterial)(kMemMaterial, other);
}

ShaderTagID SharedMaterialData::GetTag(ShaderTagID tag) const
{
    auto it = std::lower_bound(tags.begin(), tags.end(), tag,
                               [](const TagMap::value_type& entry, ShaderTagID key) { return entry.first < key; });
    // The search stops at the first tag not below the wanted one, which may be a larger tag: with
    // tags 3 and 9, asking for 5 lands on 9, so the key must be compared before its value is used.
    return it != tags.end() && it->first == tag ? it->second : kShaderTagNone;
}

void SharedMaterialData::SetTag(ShaderTagID tag, ShaderTagID value)
{
    auto it = std::lower_bound(tags.begin(), tags.end(), tag,
                               [](const TagMap::value_type& entry, ShaderTagID key) { return entry.first < key; });
    // Inserting at the search position keeps the order: 5 goes between 3 and 9.
    if (it != tags.end() && it->first == tag)
        it->second = value;
    else
        tags.insert(it, std::make_pair(tag, value));
}

void SharedMaterialData::RemoveTag(ShaderTagID tag)
{
    auto it = std::lower_bound(tags.begin(), tags.end(), tag,
                               [](const TagMap::value_type& entry, ShaderTagID key) { return entry.first < key; });
    if (it != tags.end() && it->first == tag)
        tags.erase(it);
}

namespace
{
// Puts the caller's keyword words back however the pass application ends.
struct KeywordRestore
{
    ShaderPassContext& context;
    ShaderKeywordSet saved;
    ~KeywordRestore() { context.keywords = saved; }
};
} // namespace

int32_t SharedMaterialData::ApplyPass(const SharedMaterialData& record, ShaderPassContext& context, const ShaderObject* shader,
                                      ShaderPass& pass, int32_t passIndex, const PreparedGrabTable* grabTextures,
                                      ProgramVariant** outResolved)
{
    // The words must be saved before the next line merges the record's keywords into them.
    KeywordRestore restore{context, context.keywords};
    context.keywords.Or(record.keywords);
    return pass.ApplyPass(int32_t(record.stateHash), &record.properties, context, shader, passIndex, grabTextures,
                          outResolved, nullptr);
}
