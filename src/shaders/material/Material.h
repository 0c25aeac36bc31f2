#pragma once
// Material (class ID 21): a shader paired with property values, keywords, tag overrides and
// a few render settings. What it saves is its serialized state; what rendering reads is the
// shared record (SharedMaterialData) built from it. Every write goes through copy-on-write,
// so a record a renderer or the render thread holds never changes under it.
//
// Textures live in a library above this one: a material keeps textures as instance IDs and
// binds them through the sheet's texture interface (ShaderTextureSource).
#include <cstdint>

#include "core/math/Matrix4x4f.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"
#include "core/strings/String.h"
#include "objects/base/NamedObject.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/properties/TolvaPropertySheet.h"
#include "shaders/tags/ShaderTags.h"

class Shader;
class ShaderPass;
struct ShaderPassContext;

inline constexpr int32_t kMaterialClassID = 21;
inline constexpr int32_t kMaterialVersion = 6;
// The hide flags of the engine's cached materials.
inline constexpr uint32_t kBuiltinMaterialHideFlags = 61;

// The edit-mode instantiation error.
inline constexpr const char kInstantiateInEditModeMessage[] =
    "Instantiating material due to calling renderer.material during edit mode. This will leak materials into the scene. "
    "You most likely want to use renderer.sharedMaterial instead.";

class Material : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(Material, NamedObject)
public:
    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    // Object
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    int64_t GetMemoryFootprint() const override { return GetRuntimeMemorySize(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- Creation
    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags);
    static Material* CreateMaterialCopy(const Material& source, uint32_t hideFlags);
    // The renderer's own copy of a shared material (the default material for null).
    // flags bit 0 suppresses the edit-mode message.
    static Material* GetInstantiatedMaterial(Material* material, const Object& renderer, uint32_t flags);
    // The new, not yet named material a renderer's copy of this one starts from: a plain material
    // without a shader here; a procedural material makes its own clone.
    virtual Material* ProduceInstance();

    // ---- Shared record
    void UnshareMaterialData();
    SharedMaterialData* AcquireSharedMaterialData();
    SharedMaterialData* AcquireSharedMaterialDataIfReady();
    const SharedMaterialData* GetSharedMaterialData() const { return m_SharedData; }
    void ClearBuiltProperties();
    static void ClearShaderReferences(Shader* shader);
    uint32_t ComputeCRC();
    int64_t GetRuntimeMemorySize() const;
    void ResetWithShader(Shader* shader);
    void CopySettingsFromOther(Material& source);

    // ---- Shader
    // The error shader when m_Shader resolves to nothing.
    Shader* GetShader() const;
    // m_Shader resolved without the error-shader replacement.
    Shader* GetShaderReference() const;
    void SetShader(Shader* shader);
    int32_t GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    void BuildProperties();
    void UpdateHashes();
    void OnPropertyChanged(int32_t name);

    // ---- Properties
    void SetFloat(int32_t name, float value);
    float GetFloat(int32_t name);
    void SetColor(int32_t name, const Vector4f& value);
    void SetVector(int32_t name, const Vector4f& value);
    Vector4f GetColor(int32_t name);
    void SetColorComponent(int32_t name, int32_t component, float value);
    void SetMatrix(int32_t name, const Matrix4x4f& value);
    void SetFloatArray(int32_t name, const float* values, int32_t count);
    void SetVectorArray(int32_t name, const Vector4f* values, int32_t count);
    void SetMatrixArray(int32_t name, const Matrix4x4f* values, int32_t count);
    // texture: any object implementing ShaderTextureSource, or null.
    void SetTexture(int32_t name, Object* texture);
    Object* GetTexture(int32_t name);
    void SetTextureScaleAndOffset(int32_t name, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleAndOffsetComponent(int32_t name, int32_t component, float value);
    Vector4f GetTextureScaleAndOffset(int32_t name);
    bool HasProperty(int32_t name);

    // ---- Keywords and tags
    void EnableKeyword(const core::string& keyword);
    void DisableKeyword(const core::string& keyword);
    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    void SetShaderKeywords(const core::string& keywords);
    void SetOverrideTag(ShaderTagID tag, ShaderTagID value);
    ShaderTagID GetOverrideTag(ShaderTagID tag) const;

    // ---- Passes
    int32_t GetPassCount() const;
    // Applies one pass of a sub-shader of the shader with the material's sheet and keywords;
    // the result is the pass run time's (the vertex channel mask, -1 without a program).
    int32_t SetPass(int32_t passIndex, ShaderPassContext& context, int32_t subShaderIndex);
    int32_t SetPassWithShader(ShaderPass& pass, ShaderPassContext& context, Shader* shader, int32_t passIndex);

    // ---- Settings
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    void SetEnableInstancingVariants(bool enable) { m_EnableInstancingVariants = enable; }
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }
    void SetDoubleSidedGI(bool on) { m_DoubleSidedGI = on; }
    int32_t GetOwnerRenderer() const { return m_OwnerRenderer; }
    const TolvaPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    TolvaPropertySheet& GetSavedPropertiesForWriting() { return m_SavedProperties; }

    // ---- Cached built-in materials
    static Material* GetPlaceholderMaterial();
    static Material* GetDefaultStandardMaterial();
    // The default material an active custom render pipeline gives, else the default Standard
    // material.
    static Material* GetDefaultMaterial();
    // How the pipeline's default material of a kind (0: the default material) is asked for;
    // the renderer library installs it. Null when no pipeline answers.
    typedef Material* (*PipelineDefaultMaterialFunction)(int32_t kind);
    static void SetPipelineDefaultMaterialFunction(PipelineDefaultMaterialFunction function);
    static void InitializeClass();
    static void CleanupClass();
    // Destroys the cached built-in materials made so far (CleanupClass only forgets them).
    static void DestroyCachedMaterials();

private:
    void CreateSharedDataIfNeeded();
    void EnsureBuilt();
    void ResetShaderState();
    void ParseKeywords();
    // The missing-property error unless the error shader is in use.
    void ReportMissingProperty(const char* format, int32_t name) const;
    template<class TransferFunction>
    void TransferTagsAndPasses(TransferFunction& transfer);

    ObjectReferenceField<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_OwnerRenderer = 0;
    TolvaPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords{kMemString};
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    uint32_t m_LightmapFlags = 4;
    SharedMaterialData* m_SharedData = nullptr;
};

template<> inline const char* ObjectReferenceField<Material>::GetTypeString() { return "PPtr<Material>"; }

Material* GetStencilWriteMaterial();
