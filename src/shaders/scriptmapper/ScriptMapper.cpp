/*
 * Keeps a two-way map between shader instance IDs and shader names, and finds shader objects by
 * name. The ID map is the one that gets stored, and the name map is derived from it, so a change
 * to the first must reach the second: AddShader updates both, and Transfer refills the first and
 * then calls RebuildNameMap. A lookup tries the name as given, then at most one replacement from a
 * fixed table of older names. IDs become shader objects only during a lookup, so registering or
 * reading the map loads nothing by itself.
 */
#include "shaders/scriptmapper/ScriptMapper.h"

#include <cstring>
#include <utility>
#include <vector>

#include "objects/transfer/ObjectReferenceField.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "shaders/shader/Shader.h"

namespace
{
// The transfer option under which the shader map is left out unless shaders are preloaded
// (the unused-asset collection sets it, so it does not keep every shader of the map alive).
constexpr uint32_t kTransferSkipShaderMap = kTransferUnusedAssetCollection;

// A shader whose hide flags hold all of these does not replace an earlier one of its name.
constexpr uint32_t kHiddenShaderFlags = 0x3D;

// One row of the translation table. Both members point at string literals, so rows own nothing and
// the pointers stay valid for the whole run.
struct LegacyShaderName
{
    // Compared byte for byte, so case and leading spaces count: " Diffuse" and "Diffuse" are two
    // different rows.
    const char* oldName;
    const char* currentName;
};

// Rows whose current name is "Legacy Shaders/" + the old name are spelled out, so the table
// is one constant searched in order.
#define TOLVA_LEGACY(name) {name, "Legacy Shaders/" name}
// The macro joins adjacent literals, so TOLVA_LEGACY("Decal") becomes {"Decal", "Legacy
// Shaders/Decal"}. It therefore accepts only a string literal, and a row whose new name differs in
// any other way has to be written out in full.
const LegacyShaderName kLegacyShaderNames[] = {
    TOLVA_LEGACY("Diffuse"),
    TOLVA_LEGACY("Bumped Specular"),
    TOLVA_LEGACY("Bumped Diffuse"),
    TOLVA_LEGACY("VertexLit"),
    TOLVA_LEGACY("Parallax Specular"),
    TOLVA_LEGACY("Parallax Diffuse"),
    TOLVA_LEGACY("Specular"),
    TOLVA_LEGACY("Diffuse Detail"),
    TOLVA_LEGACY("Decal"),
    TOLVA_LEGACY("Reflective/Bumped Diffuse"),
    TOLVA_LEGACY("Reflective/VertexLit"),
    TOLVA_LEGACY("Reflective/Parallax Specular"),
    TOLVA_LEGACY("Reflective/Parallax Diffuse"),
    TOLVA_LEGACY("Reflective/Specular"),
    TOLVA_LEGACY("Reflective/Diffuse"),
    TOLVA_LEGACY("Reflective/Bumped VertexLit"),
    TOLVA_LEGACY("Reflective/Bumped Specular"),
    TOLVA_LEGACY("Reflective/Bumped Unlit"),
    TOLVA_LEGACY("Self-Illumin/Bumped Diffuse"),
    TOLVA_LEGACY("Self-Illumin/Parallax Specular"),
    TOLVA_LEGACY("Self-Illumin/Parallax Diffuse"),
    TOLVA_LEGACY("Self-Illumin/Specular"),
    TOLVA_LEGACY("Self-Illumin/Diffuse"),
    TOLVA_LEGACY("Self-Illumin/Bumped Specular"),
    TOLVA_LEGACY("Self-Illumin/VertexLit"),
    TOLVA_LEGACY("Transparent/Bumped Diffuse"),
    TOLVA_LEGACY("Transparent/VertexLit"),
    TOLVA_LEGACY("Transparent/Parallax Specular"),
    TOLVA_LEGACY("Transparent/Parallax Diffuse"),
    TOLVA_LEGACY("Transparent/Specular"),
    TOLVA_LEGACY("Transparent/Diffuse"),
    TOLVA_LEGACY("Transparent/Bumped Specular"),
    TOLVA_LEGACY("Transparent/Cutout/VertexLit"),
    TOLVA_LEGACY("Transparent/Cutout/Soft Edge Unlit"),
    TOLVA_LEGACY("Transparent/Cutout/Specular"),
    TOLVA_LEGACY("Transparent/Cutout/Diffuse"),
    TOLVA_LEGACY("Transparent/Cutout/Bumped Specular"),
    TOLVA_LEGACY("Transparent/Cutout/Bumped Diffuse"),
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    TOLVA_LEGACY("Lightmapped/VertexLit"),
    TOLVA_LEGACY("Lightmapped/Diffuse"),
    TOLVA_LEGACY("Lightmapped/Specular"),
    TOLVA_LEGACY("Lightmapped/Bumped Diffuse"),
    TOLVA_LEGACY("Lightmapped/Bumped Specular"),
    TOLVA_LEGACY("Diffuse Fast"),
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
#undef TOLVA_LEGACY
// Adding or removing a row stops the build until this number is changed too, which catches a row
// dropped by accident.
static_assert(sizeof(kLegacyShaderNames) / sizeof(kLegacyShaderNames[0]) == 78);

// "m_Shaders": the stored half of the name map, shader reference -> name.
struct NameToObjectMap
{
    // A vector of pairs and not a map: a map's keys are const, while a remap has to rewrite the
    // references in place. It can also hold the same reference twice until Transfer sorts that
    // out.
    std::vector<std::pair<ObjectReferenceField<Shader>, std::string>> m_ObjectToName;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAsMap(transfer, m_ObjectToName, "m_ObjectToName");
    }
};
} // namespace

// Walks the table from the top and returns the first match. The result is a literal from the table
// that the caller must not free; null means that the name was null or has no row, not that the
// shader is absent.
const char* TranslateLegacyShaderName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const LegacyShaderName& row : kLegacyShaderNames)
        if (std::strcmp(row.oldName, name) == 0)
            return row.currentName;
    return nullptr;
}

void ScriptMapper::RegisterClass()
{
    ObjectClassDescription description{"ScriptMapper", "", kScriptMapperClassID, false, true, nullptr, nullptr, nullptr};
    RegisterObjectClass<ScriptMapper>(description);
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(ScriptMapper)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(ScriptMapper)

ScriptMapper::ScriptMapper(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

ScriptMapper* GetScriptMapper()
{
    GameManager* manager = GetGameManagerByIndex(kScriptMapperIndex);
    // The type is checked before the cast, so an entry that holds some other kind of manager gives
    // null and not a wrongly typed pointer.
    return manager != nullptr && manager->Is<ScriptMapper>() ? static_cast<ScriptMapper*>(manager) : nullptr;
}

// The name map is touched only when the ID was new. Adding ID 7 as "A" and then as "B" leaves 7 ->
// "A" in both maps; without the check, "B" would also lead to 7. Different IDs may share one name,
// and the newest then sits behind the earlier ones until the next rebuild orders them by ID.
void ScriptMapper::AddShader(int32_t shaderInstanceID, const std::string& name)
{
    if (m_ObjectToName.emplace(shaderInstanceID, name).second)
        m_NameToObject.emplace(name, shaderInstanceID);
}

// Must follow any wholesale change of m_ObjectToName, since lookups by name read only the map
// built here.
void ScriptMapper::RebuildNameMap()
{
    // Inserting in ascending instance ID order puts equal names in that order.
    m_NameToObject.clear();
    for (const auto& [id, name] : m_ObjectToName)
        m_NameToObject.emplace(name, id);
}

// Picks one shader among all those registered under the name. The last one that is not fully
// hidden wins; if all are hidden, the first that resolves is taken. With hide flags 0x3D, 0, 0x3D
// in that order the second is returned; with 0x3D, 0x3D the first.
Shader* ScriptMapper::FindExactName(const std::string& name) const
{
    // Copy the IDs first: resolving a reference may load the shader and re-enter the map.
    std::vector<int32_t> candidates;
    const auto range = m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        candidates.push_back(it->second);
    Shader* chosen = nullptr;
    for (int32_t id : candidates)
    {
        // ID 0 is the null reference and is not resolved. An ID that yields no object, or an
        // object that is not a Shader, is passed over so that a later candidate can still be
        // found.
        Object* object = id != 0 ? PPtrToObject(id) : nullptr;
        Shader* shader = object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
        if (shader == nullptr)
            continue;
        // All the bits of the mask must be set to count as hidden: flags of 0x01 give 0x01 after
        // masking, not 0x3D, so such a shader does replace an earlier one.
        if (chosen == nullptr || (shader->GetHideFlags() & kHiddenShaderFlags) != kHiddenShaderFlags)
            chosen = shader;
    }
    return chosen;
}

Shader* ScriptMapper::FindShader(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const std::string key(name);
    // An entry under the given name settles the lookup, even when its shader cannot be resolved
    // and the result is null. The table is consulted only for names with no entry: "Diffuse" is
    // looked up as "Legacy Shaders/Diffuse" only if nothing is registered as "Diffuse".
    if (m_NameToObject.count(key) != 0)
        return FindExactName(key);
    // One translation only: a current name is never translated again.
    const char* current = TranslateLegacyShaderName(name);
    return current != nullptr ? FindExactName(current) : nullptr;
}

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The in-memory preload flag decides: on reads the file's own flag comes after the map.
    if ((transfer.GetFlags() & kTransferSkipShaderMap) == 0 || m_PreloadShaders)
    {
        // The transfer works on a temporary copy in stored form, so the live maps stay unchanged
        // until the data has been handled.
        NameToObjectMap stored;
        stored.m_ObjectToName.reserve(m_ObjectToName.size());
        for (const auto& [id, name] : m_ObjectToName)
        {
            stored.m_ObjectToName.emplace_back(ObjectReferenceField<Shader>{}, name);
            stored.m_ObjectToName.back().first.SetInstanceID(id);
        }
        transfer.Transfer(stored, "m_Shaders");
        bool found = true;
        // A converting read may meet data without this field. The maps then keep what they held
        // and are not replaced.
        if constexpr (TransferFunction::kIsConverting)
            found = transfer.DidReadLastTransfer();
        // Only a read or a remap changes the references, so only these copy the result back; a
        // write leaves both maps as they were.
        if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemapping)
        {
            if (found)
            {
                // A reference listed twice keeps its first name; the name map follows the IDs
                // (also after a remap, so lookups never reach a stale ID).
                m_ObjectToName.clear();
                // emplace ignores an ID that is already present. If a remap turns IDs 5 and 7 both
                // into 9, only the name listed with 5 remains.
                for (const auto& [reference, name] : stored.m_ObjectToName)
                    m_ObjectToName.emplace(reference.GetInstanceID(), name);
                RebuildNameMap();
            }
        }
    }
    // The flag holds no reference, so a remap has nothing to do with it.
    if constexpr (!TransferFunction::kIsRemapping)
        transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}
