/*
 * Keeps a material in two forms: saved values that are serialized, and a reference-counted record
 * with the property sheet, keywords, tags and hashes that passes are applied from. BuildProperties
 * makes the second from the first, laying saved values over the shader's defaults and then
 * computing the hashes. Setters change the record, and some also an existing saved entry; a record
 * held elsewhere is copied before the write, so its holders keep the values they acquired. A
 * change that matters to the hashes only raises a flag, and the next acquire or pass set
 * recomputes them.
 */
#include "shaders/material/Material.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/hash/CRC32.h"
#include "core/logging/Log.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderTextureSource.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConvertingReader.h"
#include "serialize/transfer/TransferPPtrRemapper.h"
#include "serialize/transfer/TransferStreamReader.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"
#include "serialize/transfer/SerializeTraits.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/shader/Shader.h"

namespace
{
// Plain pointers that keep nothing alive. ForgetMaterialIfDestroyed nulls the matching one when
// its material goes, so none of them is left pointing at a destroyed object.
Material* gPlaceholderMaterial = nullptr;
Material* gDefaultStandardMaterial = nullptr;
Material* gStencilWriteMaterial = nullptr;

typedef std::vector<std::pair<core::string, core::string>> TagNamePairs;

// ID 0 means no shader and is answered without a lookup.
Shader* ResolveShader(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_instanceID_cast<Shader>(instanceID) : nullptr;
}

// The object comes back bare: each caller runs Reset and then AwakeAfterLoad on it before using
// it.
Material* ProduceMaterial()
{
    Object* object = Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault);
    return static_cast<Material*>(object);
}

// A material on the named shader (found through the shader name map; the error shader when
// it is not found).
Material* CreateBuiltinMaterial(const char* shaderName)
{
    ShaderObject* found = GetShaderRuntimeServices().FindShaderByName(core::string(shaderName));
    // The cast gives null both for a failed lookup and for a shader object of another type, so
    // either case ends at the error shader.
    Shader* shader = dynamic_cast<Shader*>(found);
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    return Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
}

// Run by the graphics-initialized callback. The early return keeps the first material if the
// callback fires again. No shader is assigned here, so the build inside Reset and AwakeAfterLoad
// can only use the error shader.
void CreatePlaceholderMaterial()
{
    if (gPlaceholderMaterial != nullptr)
        return;
    Material* material = ProduceMaterial();
    material->Reset();
    material->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    material->SetHideFlags(kBuiltinMaterialHideFlags);
    gPlaceholderMaterial = material;
}

// Shutdown: whatever material outlives the object passes lets go of its built values (and the
// textures they name) before the device and the built-in resources go.
void ClearMaterialsLeftAtShutdown()
{
    std::vector<Object*> materials;
    Object::FindObjectsOfType(TypeOf<Material>(), materials, false);
    for (Object* object : materials)
        static_cast<Material*>(object)->ClearBuiltProperties();
}

// Called from both MainThreadCleanup and the destructor. It only compares addresses, so the second
// call for the same material finds nothing left to clear.
void ForgetMaterialIfDestroyed(Material* material)
{
    if (gPlaceholderMaterial == material)
        gPlaceholderMaterial = nullptr;
    if (gDefaultStandardMaterial == material)
        gDefaultStandardMaterial = nullptr;
    if (gStencilWriteMaterial == material)
        gStencilWriteMaterial = nullptr;
}
} // namespace

void Material::RegisterClass()
{
    // The two function pointers tie the global callbacks to the class: InitializeClass registers
    // them and CleanupClass takes them out again.
    ObjectClassDescription description{"Material", "", kMaterialClassID, false, false, &Material::InitializeClass,
                                       nullptr, &Material::CleanupClass};
    RegisterObjectClass<Material>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Material)

Material::Material(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

// Releases the record only when MainThreadCleanup has not done so already; that method leaves the
// pointer null, which prevents a second release.
Material::~Material()
{
    ForgetMaterialIfDestroyed(this);
    if (m_SharedData != nullptr)
    {
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
}

void Material::MainThreadCleanup()
{
    if (m_SharedData != nullptr)
    {
        // Holders keep the record; it just no longer counts as built for this material.
        m_SharedData->SetFlag(SharedMaterialData::kPropertiesBuilt, false);
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    ForgetMaterialIfDestroyed(this);
    Super::MainThreadCleanup();
}

// ---- Shared record

void Material::CreateSharedDataIfNeeded()
{
    if (m_SharedData == nullptr)
        m_SharedData = SharedMaterialData::Create();
}

// Copy on write: must run before any change to the record that its other holders should not see.
// With a count of 3, this material and two holders, the copy becomes the material's own and the
// old record goes down to 2 for the holders. With a count of 1 the record is changed in place. It
// does not create a missing record, so callers run CreateSharedDataIfNeeded first.
void Material::UnshareMaterialData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    SharedMaterialData* copy = SharedMaterialData::CreateCopy(*m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
}

// A set flag is not enough: ClearShaderReferences can leave a built record with a null shader, and
// that must be built again. The record may still be missing or unbuilt afterwards, because
// BuildProperties gives up when no shader with a runtime shader is at hand. Callers therefore
// still check for null or call CreateSharedDataIfNeeded.
void Material::EnsureBuilt()
{
    if (m_SharedData == nullptr || !m_SharedData->HasFlag(SharedMaterialData::kPropertiesBuilt) ||
        m_SharedData->shader == nullptr)
        BuildProperties();
}

// Returns the record with one reference added, which the caller has to release. The reference is
// taken last because building and UpdateHashes can both swap m_SharedData for a copy; counting
// earlier would count the wrong record.
SharedMaterialData* Material::AcquireSharedMaterialData()
{
    EnsureBuilt();
    CreateSharedDataIfNeeded();
    if (m_SharedData->HasFlag(SharedMaterialData::kHashesOutOfDate))
        UpdateHashes();
    m_SharedData->AddRef();
    return m_SharedData;
}

// The variant that changes nothing but the count: it neither builds nor hashes, and answers null
// when either would be needed. A non-null result carries a reference, as with
// AcquireSharedMaterialData.
SharedMaterialData* Material::AcquireSharedMaterialDataIfReady()
{
    if (m_SharedData == nullptr || !m_SharedData->HasFlag(SharedMaterialData::kPropertiesBuilt) ||
        m_SharedData->HasFlag(SharedMaterialData::kHashesOutOfDate))
        return nullptr;
    m_SharedData->AddRef();
    return m_SharedData;
}

// Unsharing first leaves the values of other holders alone. Saved properties, keywords and tags
// stay, so EnsureBuilt can make the sheet again later.
void Material::ClearBuiltProperties()
{
    if (m_SharedData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->SetFlag(SharedMaterialData::kPropertiesBuilt, false);
}

// Replaces a shader in the records of all materials found, so that no record keeps a pointer to
// it. The material's own m_Shader reference is not touched.
void Material::ClearShaderReferences(Shader* shader)
{
    std::vector<Object*> materials;
    Object::FindObjectsOfType(TypeOf<Material>(), materials, false);
    Shader* replacement = Shader::GetErrorShaderIfLoaded();
    // When the error shader itself is the one being cleared it cannot be its own replacement. The
    // records then get null, which makes EnsureBuilt and SetPassWithShader build again although
    // the built flag is still set.
    if (replacement == shader)
        replacement = nullptr;
    for (Object* object : materials)
    {
        Material* material = static_cast<Material*>(object);
        if (material->m_SharedData == nullptr || material->m_SharedData->shader != shader)
            continue;
        material->UnshareMaterialData();
        material->m_SharedData->shader = replacement;
    }
}

// Covers the shader reference, the keywords and the saved properties. Shader and textures go in as
// instance IDs, not by content, so editing a texture's pixels leaves the result as it was. Values
// that live only in the record, such as matrices and arrays, do not count either.
uint32_t Material::ComputeCRC()
{
    uint32_t crc = CRC32Begin();
    const int32_t shaderID = m_Shader.GetInstanceID();
    crc = CRC32Update(crc, &shaderID, 4);
    // Without a record an empty set is fed in, so the keyword words take part in the sum either
    // way.
    ShaderKeywordSet keywords;
    if (m_SharedData != nullptr)
        keywords = m_SharedData->keywords;
    crc = CRC32Update(crc, keywords.words, sizeof(keywords.words));
    for (const TolvaPropertySheet::TexEnvMap::value_type& entry : m_SavedProperties.m_TexEnvs)
    {
        const int32_t texture = entry.second.m_Texture.GetInstanceID();
        crc = CRC32Update(crc, &entry.first, 4);
        crc = CRC32Update(crc, &entry.second.m_Scale, 8);
        crc = CRC32Update(crc, &entry.second.m_Offset, 8);
        crc = CRC32Update(crc, &texture, 4);
    }
    for (const TolvaPropertySheet::FloatMap::value_type& entry : m_SavedProperties.m_Floats)
    {
        crc = CRC32Update(crc, &entry.first, 4);
        crc = CRC32Update(crc, &entry.second, 4);
    }
    for (const TolvaPropertySheet::ColorMap::value_type& entry : m_SavedProperties.m_Colors)
    {
        // Copied into a plain array so that exactly four floats, 16 bytes in r, g, b, a order, are
        // hashed whatever the layout of the color type.
        const float rgba[4] = {entry.second.r, entry.second.g, entry.second.b, entry.second.a};
        crc = CRC32Update(crc, &entry.first, 4);
        crc = CRC32Update(crc, rgba, 16);
    }
    return CRC32End(crc);
}

// Counts reserved capacity rather than used entries. With capacities of 10 names, 10 descriptors
// and 200 value bytes the lists add 40 + 40 + 200 = 280 bytes to the size of the sheet object and
// the fixed 152. An unbuilt material reports 0.
int64_t Material::GetRuntimeMemorySize() const
{
    if (m_SharedData == nullptr || !m_SharedData->HasFlag(SharedMaterialData::kPropertiesBuilt))
        return 0;
    const ShaderPropertySheet& sheet = m_SharedData->properties;
    const int64_t sheetSize = int64_t(sizeof(ShaderPropertySheet)) + int64_t(sheet.GetNames().capacity()) * 4 +
                              int64_t(sheet.GetDescriptors().capacity()) * 4 + int64_t(sheet.GetValueBuffer().capacity());
    return sheetSize + 152;
}

// ---- Life cycle

void Material::ParseKeywords()
{
    // The record must exist already, since UnshareMaterialData does not make one. AwakeAfterLoad
    // and SetShaderKeywords create it just before, and ResetShaderState gets it through
    // SetOverrideTag.
    UnshareMaterialData();
    m_SharedData->keywords = ShaderKeywordSet::FromString(m_ShaderKeywords);
}

// Rebuilds the record from freshly loaded members. Keywords are parsed before the build because
// UpdateHashes, at the end of BuildProperties, hashes the pass with them.
void Material::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    CreateSharedDataIfNeeded();
    ParseKeywords();
    UnshareMaterialData();
    // Emptied here and not left to the build, which may return early without a shader; values from
    // before the load would otherwise stay and count as built.
    m_SharedData->properties.Clear(false);
    m_SharedData->SetFlag(SharedMaterialData::kPropertiesBuilt, false);
    m_SharedData->SetFlag(SharedMaterialData::kInstancingVariants, m_EnableInstancingVariants);
    BuildProperties();
}

void Material::Reset()
{
    Super::Reset();
    ResetWithShader(GetShaderReference());
}

// Puts the shader in the record only; m_Shader keeps its reference. The built values and the saved
// maps are both emptied, so the following build fills them from shader defaults alone.
void Material::ResetWithShader(Shader* shader)
{
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->SetFlag(SharedMaterialData::kPropertiesBuilt, false);
    m_SavedProperties.m_TexEnvs.clear();
    m_SavedProperties.m_Floats.clear();
    m_SavedProperties.m_Colors.clear();
    UnshareMaterialData();
    m_SharedData->shader = shader;
    // With neither a shader nor an error shader there is nothing to build from, so the material
    // stays unbuilt and the remaining settings keep their values.
    if (shader == nullptr && Shader::GetErrorShader() == nullptr)
        return;
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    ResetShaderState();
}

// Shared by a reset and a change of shader. The keywords are parsed again from m_ShaderKeywords,
// so they survive a shader change, while the render queue and the render type override do not.
// SetOverrideTag also creates a missing record, which ParseKeywords relies on.
void Material::ResetShaderState()
{
    m_CustomRenderQueue = -1;
    SetOverrideTag(kShaderTagRenderType, kShaderTagNone);
    ParseKeywords();
    BuildProperties();
}

// Reset and AwakeAfterLoad run before the shader is known, so the last BuildProperties is the one
// that brings in the given shader's defaults. A null shader gives an empty name and a zero
// reference, and the build then falls back to the error shader.
Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags)
{
    Material* material = ProduceMaterial();
    material->Reset();
    material->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    material->SetHideFlags(hideFlags);
    material->SetName(shader != nullptr ? shader->GetName() : "");
    material->m_Shader.SetInstanceID(shader != nullptr ? shader->GetInstanceID() : 0);
    material->UnshareMaterialData();
    material->m_SharedData->shader = shader;
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialCopy(const Material& source, uint32_t hideFlags)
{
    Material* material = ProduceMaterial();
    material->Reset();
    material->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->UnshareMaterialData();
    material->m_SharedData->shader = source.GetShaderReference();
    // Must come before the build, which lays these values over the shader's defaults. The copy's
    // sheet is built from the saved values; the source's own sheet is not copied, unlike in
    // GetInstantiatedMaterial.
    material->m_SavedProperties = source.m_SavedProperties;
    material->BuildProperties();
    // The const_cast only satisfies the parameter type: CopySettingsFromOther reads the source and
    // writes to this material.
    material->CopySettingsFromOther(const_cast<Material&>(source));
    return material;
}

// Gives a renderer its own copy of a material. For a renderer with ID 42 the first call returns a
// new instance whose owner is 42; passing that instance in again returns it unchanged. A null
// material is replaced by the default one, and the result is null only if there is no default
// either.
Material* Material::GetInstantiatedMaterial(Material* material, const Object& renderer, uint32_t flags)
{
    if (material == nullptr)
        material = GetDefaultMaterial();
    if (material == nullptr)
        return nullptr;
    if (material->m_OwnerRenderer == renderer.GetInstanceID())
        return material;
    // Bit 0 of the flags silences the message. It is logged as an error outside a running game,
    // but the instance is still made.
    if ((flags & 1u) == 0 && !IsGameWorldRunning())
        LogMessage(kInstantiateInEditModeMessage, 0, "", __LINE__, kLogError, renderer.GetInstanceID());

    // Taken before the build, because a source destroyed during it could no longer be asked for
    // its ID. In that case the new instance is returned as produced, without the source's name,
    // shader or values.
    const int32_t sourceID = material->GetInstanceID();
    material->EnsureBuilt();
    material->CreateSharedDataIfNeeded();
    Material* instance = material->ProduceInstance();
    // Building may have called out to the shader side; the source must still be alive.
    if (!IsObjectAlive(sourceID, material))
        return instance;
    // The suffix is added at every step: instancing "Wood (Instance)" for another renderer gives
    // "Wood (Instance) (Instance)".
    core::string name(material->GetName(), kMemTempAlloc);
    name += " (Instance)";
    instance->SetName(name.c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_OwnerRenderer = renderer.GetInstanceID();
    // ProduceInstance has already given the instance a record of its own; it has to be released
    // before the pointer is overwritten, or it would leak.
    if (instance->m_SharedData != nullptr)
        instance->m_SharedData->Release();
    // Copying the record, not building a new one, also carries over values that have no saved
    // entry, such as matrices and arrays set at run time.
    instance->m_SharedData = SharedMaterialData::CreateCopy(*material->m_SharedData);
    instance->m_SharedData->ownerMaterial = instance->GetInstanceID();
    // Runs after the record is in place: with a built record the EnsureBuilt inside has nothing to
    // do and cannot build over it from the instance's own saved values, which are replaced only in
    // the next step.
    instance->CopySettingsFromOther(*material);
    instance->m_SavedProperties = material->m_SavedProperties;
    return instance;
}

Material* Material::ProduceInstance()
{
    Material* instance = ProduceMaterial();
    instance->Reset();
    instance->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return instance;
}

// Copies what is neither shader nor property value; callers copy m_Shader and m_SavedProperties
// themselves.
void Material::CopySettingsFromOther(Material& source)
{
    EnsureBuilt();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_DoubleSidedGI = source.m_DoubleSidedGI;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    if (source.m_SharedData != nullptr)
    {
        // The parsed set travels with the keyword string copied above, so the two stay in step
        // without parsing again.
        m_SharedData->keywords = source.m_SharedData->keywords;
        m_SharedData->tags = source.m_SharedData->tags;
        m_SharedData->disabledPasses.assign(source.m_SharedData->disabledPasses.begin(),
                                            source.m_SharedData->disabledPasses.end());
        m_SharedData->SetFlag(SharedMaterialData::kInstancingVariants,
                              source.m_SharedData->HasFlag(SharedMaterialData::kInstancingVariants));
    }
}

// ---- Serialized form

template<class TransferFunction>
void Material::TransferTagsAndPasses(TransferFunction& transfer)
{
    // Tags and passes are stored by name and turned back into tag IDs on reading, so the stored
    // data does not depend on the IDs in use while the program runs.
    TagNamePairs tagNames;
    std::vector<core::string> passNames;
    if constexpr (TransferFunction::kIsWriting)
    {
        if (m_SharedData != nullptr)
        {
            for (const SharedMaterialData::TagMap::value_type& tag : m_SharedData->tags)
                tagNames.emplace_back(GetShaderTagName(tag.first), GetShaderTagName(tag.second));
            // Sorted by name so that the written order does not follow the tag IDs.
            std::sort(tagNames.begin(), tagNames.end(),
                      [](const TagNamePairs::value_type& a, const TagNamePairs::value_type& b) { return a.first < b.first; });
            for (int32_t pass : m_SharedData->disabledPasses)
                passNames.push_back(GetShaderTagName(pass));
        }
    }
    TransferAsMap(transfer, tagNames, "stringTagMap");
    // Has to be asked straight after its own transfer, since the answer concerns the last one
    // only. A converting reader may meet data without the field; other readers take it as read.
    const bool readTags = !TransferFunction::kIsConverting || transfer.DidReadLastTransfer();
    TransferStringList(transfer, passNames, "disabledShaderPasses");
    const bool readPasses = !TransferFunction::kIsConverting || transfer.DidReadLastTransfer();
    if constexpr (TransferFunction::kIsReading)
    {
        // Reading replaces and does not merge: both lists are emptied even if their field was
        // absent, so nothing from before the load stays behind.
        CreateSharedDataIfNeeded();
        UnshareMaterialData();
        m_SharedData->tags.clear();
        if (readTags)
        {
            for (const TagNamePairs::value_type& pair : tagNames)
                m_SharedData->SetTag(GetShaderTagID(pair.first), GetShaderTagID(pair.second));
        }
        m_SharedData->disabledPasses.clear();
        if (readPasses)
        {
            for (const core::string& name : passNames)
                m_SharedData->disabledPasses.push_back(GetShaderTagID(name));
        }
    }
}

// The order of these calls is the order of the stored fields, and a plain stream reader depends on
// it, so moving one changes the format.
template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kMaterialVersion);
    transfer.Transfer(m_Shader, "m_Shader");
    // A remapping pass is only interested in object references. Those are the shader and the
    // textures inside the saved properties, so plain values are passed over.
    if constexpr (TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
        return;
    }
    else
    {
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
        transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI");
        // Brings the stream back to its alignment after the flags, before the next number.
        transfer.Align();
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
        if constexpr (TransferFunction::kIsWriting)
        {
            // Unbuilt properties: what the shader declares is saved with its defaults.
            if (m_SharedData == nullptr || !m_SharedData->HasFlag(SharedMaterialData::kPropertiesBuilt))
            {
                // Writing can therefore add entries to m_SavedProperties. A built material needs
                // no such step, as BuildProperties has already added them.
                Shader* shader = GetShaderReference();
                if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
                    m_SavedProperties.AddMissingFromSheet(shader->GetRuntimeShader()->GetDefaultProperties());
            }
        }
        TransferTagsAndPasses(transfer);
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Material)

// ---- Shader

Shader* Material::GetShaderReference() const
{
    return ResolveShader(m_Shader.GetInstanceID());
}

// The shader to draw with: falls back to the error shader, and is null only if that is missing
// too. Code that must tell whether the material's own shader resolves uses GetShaderReference.
Shader* Material::GetShader() const
{
    Shader* shader = GetShaderReference();
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

// Saved properties are kept, so a value whose name the new shader also declares carries over; the
// build inside ResetShaderState adds entries for names not yet saved.
void Material::SetShader(Shader* shader)
{
    m_Shader.SetInstanceID(shader != nullptr ? shader->GetInstanceID() : 0);
    CreateSharedDataIfNeeded();
    ResetShaderState();
}

// Layers the sheet in a fixed order. With a declared default of 0.5 and a saved 0.8, the copy
// brings 0.5, the saved 0.8 stays because it is not missing, and ApplyTo writes 0.8. With no saved
// entry 0.5 is added to the saved values, which gives later setters an entry to update. Without a
// usable shader nothing is changed.
void Material::BuildProperties()
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    RuntimeShader& runtime = *shader->GetRuntimeShader();
    m_SharedData->properties.CopyFrom(runtime.GetDefaultProperties());
    m_SavedProperties.AddMissingFromSheet(runtime.GetDefaultProperties());
    m_SavedProperties.ApplyTo(m_SharedData->properties);
    m_SharedData->shader = shader;
    // Set before UpdateHashes, which leaves both hashes at 0 for a record that is not marked
    // built.
    m_SharedData->SetFlag(SharedMaterialData::kPropertiesBuilt, true);
    m_SharedData->ownerMaterial = GetInstanceID();
    UpdateHashes();
}

// Computes the two hashes that depend on the values: one for the shadow caster pass, one for the
// render states. It asks for the material's own shader, so a material drawn with the fallback
// error shader keeps 0 in both.
void Material::UpdateHashes()
{
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    SharedMaterialData& record = *m_SharedData;
    // Cleared before the early return, so a material that cannot be hashed is not tried again on
    // each acquire or pass set.
    record.SetFlag(SharedMaterialData::kHashesOutOfDate, false);
    record.shadowCasterHash = 0;
    record.stateHash = 0;
    Shader* shader = GetShaderReference();
    if (shader == nullptr || !record.HasFlag(SharedMaterialData::kPropertiesBuilt) || shader->GetRuntimeShader() == nullptr)
        return;
    if (ShaderPass* caster = shader->GetShadowCasterPass())
        record.shadowCasterHash = caster->ComputeMaterialHash(record.keywords, &record.properties);
    RuntimeShader& runtime = *shader->GetRuntimeShader();
    const ShaderPropertySheet* global = &GetDefaultPassContext().properties;
    record.stateHash = uint32_t(runtime.ComputeStateKey(&record.properties, global));
    // Gets the same key and the same two sheets the key was computed from, so the states made
    // under a key match the values behind it.
    runtime.CreateStatesForKey(int32_t(record.stateHash), &record.properties, global);
}

// Marks the hashes stale only if the name takes part in one of them. Changing a value that neither
// the shadow caster pass nor the render states use leaves them valid and saves the work of
// UpdateHashes.
void Material::OnPropertyChanged(int32_t name)
{
    Shader* shader = GetShaderReference();
    if (shader == nullptr || m_SharedData == nullptr || !m_SharedData->HasFlag(SharedMaterialData::kPropertiesBuilt))
        return;
    UnshareMaterialData();
    m_SharedData->shader = shader;
    bool affects = false;
    if (ShaderPass* caster = shader->GetShadowCasterPass())
    {
        const ReferencedPropertyList& dependencies = caster->GetReferencedProperties();
        // A binary search, which relies on the pass keeping its property list sorted. The state
        // property list below is searched from end to end and needs no order.
        affects = std::binary_search(dependencies.begin(), dependencies.end(), name);
    }
    if (!affects && shader->GetRuntimeShader() != nullptr)
    {
        const dynamic_array<int32_t>& state = shader->GetRuntimeShader()->GetStateProperties();
        affects = std::find(state.begin(), state.end(), name) != state.end();
    }
    if (affects)
        m_SharedData->SetFlag(SharedMaterialData::kHashesOutOfDate, true);
}

// ---- Properties

void Material::SetFloat(int32_t name, float value)
{
    // Only an existing entry is updated, and before EnsureBuilt, so that a build started there
    // already applies the new value. A name without an entry lives in the record alone.
    TolvaPropertySheet::FloatMap::iterator saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    // Each property setter takes these steps in this order: build first, since a later build would
    // write over the new value, then make sure there is a record, then stop sharing it before the
    // write.
    EnsureBuilt();
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetFloat(name, value, 0);
    OnPropertyChanged(name);
}

// In the sheet a color is a vector with r, g, b, a in x, y, z, w; only the saved form keeps colors
// as a type of their own.
void Material::SetColor(int32_t name, const Vector4f& value)
{
    TolvaPropertySheet::ColorMap::iterator saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = ColorRGBAf{value.x, value.y, value.z, value.w};
    EnsureBuilt();
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetVector(name, value, 0);
    OnPropertyChanged(name);
}

// Leaves the saved values alone, as do the matrix and array setters below, so a later build does
// not apply the value again.
void Material::SetVector(int32_t name, const Vector4f& value)
{
    EnsureBuilt();
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetVector(name, value, 0);
    OnPropertyChanged(name);
}

void Material::SetColorComponent(int32_t name, int32_t component, float value)
{
    // Components run from 0 for red to 3 for alpha; anything else is ignored without a message.
    if (component < 0 || component > 3)
        return;
    TolvaPropertySheet::ColorMap::iterator saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
    {
        // The table turns the index into a member, so component 2 with 0.5 changes only b and
        // leaves the other three saved values as they are.
        float* rgba[4] = {&saved->second.r, &saved->second.g, &saved->second.b, &saved->second.a};
        *rgba[component] = value;
    }
    EnsureBuilt();
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetVectorComponent(name, component, Vector4f(0, 0, 0, 0), value, 0);
    OnPropertyChanged(name);
}

void Material::SetMatrix(int32_t name, const Matrix4x4f& value)
{
    EnsureBuilt();
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetMatrix(name, value);
    OnPropertyChanged(name);
}

void Material::SetFloatArray(int32_t name, const float* values, int32_t count)
{
    EnsureBuilt();
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetArrayProperty(name, kShaderPropFloat, values, count);
    OnPropertyChanged(name);
}

void Material::SetVectorArray(int32_t name, const Vector4f* values, int32_t count)
{
    EnsureBuilt();
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetArrayProperty(name, kShaderPropVector, values, count);
    OnPropertyChanged(name);
}

void Material::SetMatrixArray(int32_t name, const Matrix4x4f* values, int32_t count)
{
    EnsureBuilt();
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    m_SharedData->properties.SetArrayProperty(name, kShaderPropMatrix, values, count);
    OnPropertyChanged(name);
}

void Material::SetTexture(int32_t name, Object* texture)
{
    TolvaPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    // The saved form keeps the texture as an instance ID, with 0 for none.
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture.SetInstanceID(texture != nullptr ? texture->GetInstanceID() : 0);
    EnsureBuilt();
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    Shader* shader = GetShaderReference();
    // Without the material's own shader the sheet is left as it is. A saved entry, if there is
    // one, still holds the reference for a later build.
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
    {
        ShaderTexturePropertyName property(name);
        // The cast gives null for a null texture and also for an object that is not a texture
        // source.
        m_SharedData->properties.SetTexture(property, dynamic_cast<const ShaderTextureSource*>(texture));
    }
    OnPropertyChanged(name);
}

void Material::SetTextureScaleAndOffset(int32_t name, const Vector2f& scale, const Vector2f& offset)
{
    TolvaPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    EnsureBuilt();
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    ShaderTexturePropertyName property(name);
    m_SharedData->properties.SetTextureScaleOffset(property, scale, offset);
    OnPropertyChanged(name);
}

void Material::SetTextureScaleAndOffsetComponent(int32_t name, int32_t component, float value)
{
    // Components 0 and 1 are the scale's x and y, 2 and 3 the offset's x and y, the order
    // GetTextureScaleAndOffset returns them in. So component 3 writes m_Offset.y; an index outside
    // the range is ignored.
    if (component < 0 || component > 3)
        return;
    TolvaPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        float* parts[4] = {&saved->second.m_Scale.x, &saved->second.m_Scale.y, &saved->second.m_Offset.x,
                           &saved->second.m_Offset.y};
        *parts[component] = value;
    }
    EnsureBuilt();
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    ShaderTexturePropertyName property(name);
    m_SharedData->properties.SetTextureScaleOffsetComponent(property, component, value);
    OnPropertyChanged(name);
}

// The format must hold exactly one %s, for the property name. Nothing is logged when the
// material's shader does not resolve or is not supported.
void Material::ReportMissingProperty(const char* format, int32_t name) const
{
    Shader* shader = GetShaderReference();
    if (shader == nullptr || !shader->IsSupported())
        return;
    char message[512];
    // Cuts a long message to 511 characters and the closing zero.
    snprintf(message, sizeof(message), format, FastPropertyName::GetName(name));
    LogMessage(message, 0, "", __LINE__, kLogError, GetInstanceID());
}

float Material::GetFloat(int32_t name)
{
    EnsureBuilt();
    if (m_SharedData != nullptr)
    {
        // Read from the built sheet, so values without a saved entry are found too. A negative
        // index means the name is absent, which ends in a logged message and 0.
        const int32_t index = m_SharedData->properties.FindFloat(name);
        if (index >= 0)
            return m_SharedData->properties.GetFloat(index);
    }
    ReportMissingProperty("Material doesn't have a float or range property '%s'", name);
    return 0.0f;
}

Vector4f Material::GetColor(int32_t name)
{
    EnsureBuilt();
    if (m_SharedData != nullptr)
    {
        // Colors and vectors share one kind in the sheet, so a value given to SetVector is found
        // here as well.
        const int32_t index = m_SharedData->properties.FindVector(name);
        if (index >= 0)
            return m_SharedData->properties.GetVector(index);
    }
    ReportMissingProperty("Material doesn't have a color property '%s'", name);
    return Vector4f(0, 0, 0, 0);
}

Object* Material::GetTexture(int32_t name)
{
    // Building first adds saved entries for what the shader declares. An entry with ID 0 then
    // returns null without a message, while a name with no entry is reported.
    EnsureBuilt();
    TolvaPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        const int32_t id = saved->second.m_Texture.GetInstanceID();
        return id != 0 ? PPtrToObject(id) : nullptr;
    }
    ReportMissingProperty("Material doesn't have a texture property '%s'", name);
    return nullptr;
}

Vector4f Material::GetTextureScaleAndOffset(int32_t name)
{
    EnsureBuilt();
    if (m_SharedData != nullptr)
    {
        const ShaderPropertySheet& sheet = m_SharedData->properties;
        if (const ShaderTextureSlot* slot = sheet.FindTextureSlot(name))
        {
            // The slot's index counts from the start of the vector group. If that group begins at
            // 7, an index of 2 reads sheet entry 9, provided the sheet has at least 3 vectors. A
            // slot whose index is out of range gives scale 1 and offset 0.
            const int32_t vectors = sheet.GetKindCount(kShaderPropVector);
            if (slot->scaleOffsetIndex >= 0 && slot->scaleOffsetIndex < vectors)
                return sheet.GetVector(sheet.GetKindBegin(kShaderPropVector) + slot->scaleOffsetIndex);
            return Vector4f(1, 1, 0, 0);
        }
    }
    TolvaPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        return Vector4f(saved->second.m_Scale.x, saved->second.m_Scale.y, saved->second.m_Offset.x, saved->second.m_Offset.y);
    ReportMissingProperty("Material doesn't have a texture property '%s'", name);
    return Vector4f(1, 1, 0, 0);
}

bool Material::HasProperty(int32_t name)
{
    EnsureBuilt();
    return m_SharedData != nullptr && m_SharedData->properties.HasProperty(name);
}

// ---- Keywords and tags

void Material::EnableKeyword(const core::string& keyword)
{
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    const int32_t index = ShaderKeywordMap::GetOrCreateKeyword(keyword.c_str());
    // Already enabled: the string and the hashes are still right, so neither is touched.
    if (m_SharedData->keywords.IsEnabled(index))
        return;
    m_SharedData->keywords.Enable(index);
    // The string is made again from the set because it is the form that is serialized and that
    // ParseKeywords reads; if it lagged behind, the next load or shader change would undo the
    // call.
    m_ShaderKeywords = ShaderKeywordSet::ToString(m_SharedData->keywords);
    m_SharedData->SetFlag(SharedMaterialData::kHashesOutOfDate, true);
}

void Material::DisableKeyword(const core::string& keyword)
{
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    const int32_t index = ShaderKeywordMap::GetOrCreateKeyword(keyword.c_str());
    if (!m_SharedData->keywords.IsEnabled(index))
        return;
    m_SharedData->keywords.Disable(index);
    m_ShaderKeywords = ShaderKeywordSet::ToString(m_SharedData->keywords);
    m_SharedData->SetFlag(SharedMaterialData::kHashesOutOfDate, true);
}

void Material::SetShaderKeywords(const core::string& keywords)
{
    // Kept exactly as given. The next EnableKeyword or DisableKeyword that changes something
    // replaces it with text made from the parsed set.
    m_ShaderKeywords = keywords;
    CreateSharedDataIfNeeded();
    ParseKeywords();
    m_SharedData->SetFlag(SharedMaterialData::kHashesOutOfDate, true);
}

void Material::SetOverrideTag(ShaderTagID tag, ShaderTagID value)
{
    CreateSharedDataIfNeeded();
    UnshareMaterialData();
    // Zero and negative values mean no override, so the tag is removed and not stored with such a
    // value.
    if (value <= 0)
        m_SharedData->RemoveTag(tag);
    else
        m_SharedData->SetTag(tag, value);
}

ShaderTagID Material::GetOverrideTag(ShaderTagID tag) const
{
    return m_SharedData != nullptr ? m_SharedData->GetTag(tag) : kShaderTagNone;
}

// ---- Passes

int32_t Material::GetPassCount() const
{
    // Falls back to the error shader, so its passes are the ones counted when the material's own
    // shader does not resolve.
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return 0;
    RuntimeShader& runtime = *shader->GetRuntimeShader();
    const int32_t active = runtime.GetActiveSubShaderIndex();
    if (active < 0 || active >= runtime.GetSubShaderCount())
        return 0;
    return runtime.GetSubShader(active).GetPassCount();
}

// Returns -1 if there is no usable shader or an index is out of range. A negative sub-shader index
// asks for the active one: with -1 and an active index of 2, sub-shader 2 is taken if there are at
// least 3.
int32_t Material::SetPass(int32_t passIndex, ShaderPassContext& context, int32_t subShaderIndex)
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return -1;
    RuntimeShader& runtime = *shader->GetRuntimeShader();
    if (subShaderIndex < 0)
        subShaderIndex = runtime.GetActiveSubShaderIndex();
    if (subShaderIndex < 0 || subShaderIndex >= runtime.GetSubShaderCount())
        return -1;
    SubShader& subShader = runtime.GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return -1;
    return SetPassWithShader(subShader.GetPass(passIndex), context, shader, passIndex);
}

// Brings the record up to date and applies it to the context without taking a reference. The pass
// must belong to the shader given, as it does when SetPass calls this.
int32_t Material::SetPassWithShader(ShaderPass& pass, ShaderPassContext& context, Shader* shader, int32_t passIndex)
{
    if (m_SharedData != nullptr && m_SharedData->HasFlag(SharedMaterialData::kPropertiesBuilt) &&
        m_SharedData->shader != nullptr)
    {
        if (m_SharedData->HasFlag(SharedMaterialData::kHashesOutOfDate))
            UpdateHashes();
    }
    else
    {
        // A successful build has already computed the hashes. The check after it covers a build
        // that gave up and left an older record with the flag still raised.
        BuildProperties();
        if (m_SharedData != nullptr && m_SharedData->HasFlag(SharedMaterialData::kHashesOutOfDate))
            UpdateHashes();
    }
    // Reached without a record only when there was none before and the build could not make one.
    if (m_SharedData == nullptr)
        return -1;
    return SharedMaterialData::ApplyPass(*m_SharedData, context, shader, pass, passIndex);
}

// ---- Cached built-in materials

Material* Material::GetPlaceholderMaterial()
{
    // Not made on demand, unlike the other cached materials: null until the graphics-initialized
    // callback has run.
    return gPlaceholderMaterial;
}

Material* Material::GetDefaultStandardMaterial()
{
    // Made on first use, and again on the next call after the cached one was destroyed.
    if (gDefaultStandardMaterial == nullptr)
        gDefaultStandardMaterial = CreateBuiltinMaterial("Standard");
    return gDefaultStandardMaterial;
}

namespace
{
Material::PipelineDefaultMaterialFunction gPipelineDefaultMaterial = nullptr;
}

void Material::SetPipelineDefaultMaterialFunction(PipelineDefaultMaterialFunction function)
{
    gPipelineDefaultMaterial = function;
}

Material* Material::GetDefaultMaterial()
{
    // The pipeline's function is asked first; with no function installed, or a null answer from
    // it, the standard material is used.
    if (gPipelineDefaultMaterial != nullptr)
        if (Material* fromPipeline = gPipelineDefaultMaterial(0))
            return fromPipeline;
    return GetDefaultStandardMaterial();
}

Material* GetStencilWriteMaterial()
{
    if (gStencilWriteMaterial == nullptr)
        gStencilWriteMaterial = CreateBuiltinMaterial("Hidden/Internal-StencilWrite");
    return gStencilWriteMaterial;
}

void Material::InitializeClass()
{
    CallbackArray& graphics = GlobalCallbacks::Get().engineGraphicsInitialized;
    // The checks keep a second call from registering the same function twice.
    if (!graphics.IsRegistered(&CreatePlaceholderMaterial))
        graphics.Register(&CreatePlaceholderMaterial);
    CallbackArray& shutdown = GlobalCallbacks::Get().afterShutdownObjectsDestroyed;
    if (!shutdown.IsRegistered(&ClearMaterialsLeftAtShutdown))
        shutdown.Register(&ClearMaterialsLeftAtShutdown);
}

// The braced list copies the three pointers before the first one is destroyed, so clearing the
// file-level pointers along the way does not disturb the loop.
void Material::DestroyCachedMaterials()
{
    // Destroying one forgets it (ForgetMaterialIfDestroyed).
    for (Material* material : {gPlaceholderMaterial, gDefaultStandardMaterial, gStencilWriteMaterial})
        if (material != nullptr)
            DestroySingleObject(material);
}

// Takes back what InitializeClass registered and drops the cached pointers without destroying the
// materials; DestroyCachedMaterials does that, and finds nothing to destroy once this has run.
void Material::CleanupClass()
{
    GlobalCallbacks::Get().engineGraphicsInitialized.Unregister(&CreatePlaceholderMaterial);
    GlobalCallbacks::Get().afterShutdownObjectsDestroyed.Unregister(&ClearMaterialsLeftAtShutdown);
    gPlaceholderMaterial = nullptr;
    gDefaultStandardMaterial = nullptr;
    gStencilWriteMaterial = nullptr;
}
