#pragma once
// Shader (class ID 48): one shader asset. It is read with its parsed form and the program
// data of the platform in use, and after loading it builds the run-time form rendering uses.
// A shader that cannot build one shares the error shader's run-time form (the default form)
// and reports itself unsupported. Here also: the built-in error and clear shaders, and the
// two lists through which the run time asks for a shader's run-time form to be examined
// again or dropped, worked off once per frame and after each camera render.
#include <cstddef>
#include <cstdint>

#include "objects/base/NamedObject.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "shaders/tags/ShaderTags.h"

class RuntimeShader;
class ShaderPass;
class ShaderPropertySheet;

inline constexpr int32_t kShaderClassID = 48;

// The built-in resources' paths of the two shaders the engine itself needs.
inline constexpr const char* kErrorShaderPath = "Internal-ErrorShader.shader";
inline constexpr const char* kClearShaderPath = "Internal-Clear.shader";

class Shader : public NamedObject, public ShaderObject
{
    TOLVA_DECLARE_OBJECT_CLASS(Shader, NamedObject)
public:
    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    // Object: releases the run-time and parsed forms and repoints materials.
    void MainThreadCleanup() override;
    // Builds the run-time form when it is missing or a read asked for a rebuild.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Right after a read (loading thread): a shader on the default form is marked for building.
    void AwakeAfterRead() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ShaderObject
    const char* GetShaderName() const override { return GetName(); }
    int32_t GetShaderInstanceID() const override { return GetInstanceID(); }
    RuntimeShader* GetRuntimeShader() const override { return m_RuntimeShader; }
    bool FindBinaryShaderData(uint32_t blobIndex, const uint8_t*& data, size_t& size) const override
    {
        return GetSubProgramBlob(blobIndex, data, size);
    }
    bool NeedsParsing() const override { return m_ParsePending; }
    void ParseShader() override { AwakeAfterLoad(kDidLoadFromDisk); }

    // ---- Queries
    // True when the run-time form is the shader's own (not the shared default).
    bool IsSupported() const;
    int32_t GetActiveSubShaderIndex() const;
    ShaderPass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    int32_t GetShadowCasterPassIndex() const { return m_ShadowCasterPassIndex; }
    ShaderPass* GetShadowCasterPassToUse(int32_t subShaderIndex, int32_t& outPassIndex) const override;
    // The first sub-shader whose tags hold tag = value; -1 when none.
    int32_t GetSubShaderIndexWithTag(ShaderTagID tag, ShaderTagID value) const;
    // One record of the program data. False (null, 0) when the data is empty, the index is not
    // below the record count, or the record table or the entry does not fit the data (the
    // last logged once per shader).
    bool GetSubProgramBlob(uint32_t index, const uint8_t*& outData, size_t& outLength) const;
    // A new sheet copied from the run-time form's defaults; the caller owns it.
    ShaderPropertySheet* CreateDefaultPropertySheet(MemLabelId label) const;

    // ---- State (tests and the data tools)
    const SerializedShader* GetParsedForm() const { return m_HasParsedForm ? &m_Asset.m_ParsedForm : nullptr; }
    SerializedShader& GetParsedFormForWriting();
    const dynamic_array<uint8_t>& GetProgramData() const { return m_Asset.m_ProgramData; }
    dynamic_array<uint8_t>& GetProgramDataForWriting() { return m_Asset.m_ProgramData; }
    ShaderAssetData& GetAssetData() { return m_Asset; }
    bool IsParsePending() const { return m_ParsePending; }
    void SetParsePending(bool pending) { m_ParsePending = pending; }
    const std::vector<ShaderDependencyReference>& GetDependencies() const { return m_Asset.m_Dependencies; }

    // Programs that only read and write shader assets (the data tools) keep what was read:
    // no run-time form is built and the program blocks stay for writing.
    static void SetBuildRuntimeForms(bool build);

    // ---- Built-in shaders
    static Shader* GetErrorShader();
    static Shader* GetErrorShaderIfLoaded();
    static Shader* GetClearShader();
    static RuntimeShader* GetDefaultRuntimeShader();
    static int32_t GetGlobalMaximumLOD();

    // ---- Deferred run-time changes
    static void QueueRuntimeRelease(Shader* shader);
    static void QueueRuntimeRevalidation(Shader* shader);
    static void QueueRuntimeReleaseByID(int32_t instanceID);
    static void QueueRuntimeRevalidationByID(int32_t instanceID);
    // Works off both lists: re-checked shaders that lose every sub-shader are released in the
    // same pass; materials left without a shader get the error shader.
    static void FlushPendingRuntimeChanges();
    static size_t GetPendingReleaseCount();
    static size_t GetPendingRevalidationCount();
    // Frees the pending lists (runtime cleanup, process exit).
    static void FreePendingLists();

    // A shader on the shared form `from` moves to `to` (the default form changed).
    void ReplaceRuntimeIfShared(RuntimeShader* from, RuntimeShader* to);

    // ---- Graphics shutdown
    static void ReleaseDefaultRuntime();
    static void CleanupDefaultShaders();

private:
    void PostLoad();
    void CreateRuntimeFromParsedForm();
    void ReleaseOwnRuntime();
    void DestroyParsedForm();

    RuntimeShader* m_RuntimeShader = nullptr;
    ShaderPass* m_ShadowCasterPass = nullptr;
    int32_t m_ShadowCasterPassIndex = 0;
    ShaderAssetData m_Asset;
    bool m_ParsePending = false;
    bool m_HasParsedForm = true;
    mutable bool m_BadProgramDataLogged = false;
};

template<> inline const char* ObjectReferenceField<Shader>::GetTypeString() { return "PPtr<Shader>"; }

// The renderer-to-shader-compiler-platform table.
inline uint32_t GetShaderCompilerPlatformForRenderer(int32_t renderer) { return GetShaderCompilerPlatform(renderer); }

// The shadow-caster pass search: the first pass, over the sub-shaders and their passes in
// order, whose LIGHTMODE tag is SHADOWCASTER; null and index 0 when none.
ShaderPass* FindShadowCasterPass(RuntimeShader* runtime, int32_t& outIndex);

// Installs the shader object's services: the run time's lookups and queues, the player's
// frame-end pass, and the error shader's load after graphics initialisation. Uninstall puts
// the null forms back.
void InstallShaderObjectServices();
void UninstallShaderObjectServices();

