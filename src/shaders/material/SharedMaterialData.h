#pragma once
// What rendering reads of a material: the built property sheet, the keyword set, the two
// state hashes, the tag overrides and the disabled passes. Renderers and the render thread
// hold references to a record; the material never writes a record someone else holds (it
// copies it first, Material::UnshareMaterialData), so a held record stays as it was.
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/memory/SharedObject.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "shaders/tags/ShaderTags.h"

class ProgramVariant;
class Shader;
class ShaderObject;
class ShaderPass;
struct PreparedGrabTable;
struct ShaderPassContext;

class SharedMaterialData : public ThreadSharedObject<SharedMaterialData>
{
public:
    enum Flags : uint32_t
    {
        kPropertiesBuilt = 1u << 0,
        kInstancingVariants = 1u << 1,
        kHashesOutOfDate = 1u << 2,
    };
    typedef std::vector<std::pair<ShaderTagID, ShaderTagID>> TagMap;

    explicit SharedMaterialData(MemLabelId label);
    // Every field but the reference count (1); the sheet keeps the source's label.
    SharedMaterialData(MemLabelId label, const SharedMaterialData& other);
    virtual ~SharedMaterialData();

    // Made with one reference (label Material); the last Release destroys the record.
    static SharedMaterialData* Create();
    static SharedMaterialData* CreateCopy(const SharedMaterialData& other);

    bool HasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }

    // Applies one pass with this record's sheet and state hash; the material's keywords join
    // the context's for the call and the context's words are restored afterwards. The grab
    // textures go to the pass run time as they are; when outResolved is given it receives the
    // program variants the pass applied, one per stage.
    // Returns the pass run time's result (the vertex channel mask, -1 without a program).
    static int32_t ApplyPass(const SharedMaterialData& record, ShaderPassContext& context, const ShaderObject* shader,
                             ShaderPass& pass, int32_t passIndex, const PreparedGrabTable* grabTextures = nullptr,
                             ProgramVariant** outResolved = nullptr);

    // Tag overrides: sorted by tag, unique keys.
    ShaderTagID GetTag(ShaderTagID tag) const;
    void SetTag(ShaderTagID tag, ShaderTagID value);
    void RemoveTag(ShaderTagID tag);

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t shadowCasterHash = 0;
    uint32_t stateHash = 0;
    uint32_t flags = 0;
    int32_t ownerMaterial = 0;
    dynamic_array<int32_t> disabledPasses;
    TagMap tags;
};
