#pragma once
// The run-time form of a shader: its subshaders in order of preference, the subshader chosen
// as active (and one per render path) under the level-of-detail limit, the render queue and
// tag flags of the active subshader, the default property sheet, and the properties the pass
// states read. Built from the parsed form (ShaderConstruction.h); assembled here: fallback
// subshaders appended, dependencies looked up, subshaders the device cannot run removed.
#include <cstdint>
#include <utility>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "shaders/runtime/SubShader.h"

class ShaderObject;
class ShaderPropertySheet;
struct SerializedShader;

inline constexpr int32_t kShaderRenderPathCount = 6;

// The process-wide maximum LOD subshaders may have (INT32_MAX until set).
int32_t GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int32_t lod);

// The instance IDs of the shaders a shader depends on.
typedef dynamic_array<int32_t> ShaderDependencyList;

class RuntimeShader
{
public:
    RuntimeShader();
    // Drops the default sheet's reference and frees every subshader.
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    // ---- Assembly
    // Appends copies of the fallback shader's subshaders, or prints why it cannot.
    void ResolveFallback(const SerializedShader& source, ShaderDependencyList& dependencies, bool useDependencies);
    // Looks the dependency shaders up, removes unsupported subshaders and collects the
    // properties the pass states read.
    void ResolveDependencies(const SerializedShader& source, ShaderDependencyList& dependencies, bool useDependencies);
    // From the last subshader to the first: the unusable ones move to the removed list.
    void RemoveUnsupportedSubShaders();
    void FreeRemovedSubShaders();
    // Tag data, the subshader choice, the queue and the tag flags (shader names messages).
    void PostLoad(const ShaderObject* shader);

    // ---- Queries
    int32_t GetSubShaderCount() const { return int32_t(m_SubShaders.size()); }
    SubShader& GetSubShader(int32_t index) { return *m_SubShaders[size_t(index)]; }
    const SubShader& GetSubShader(int32_t index) const { return *m_SubShaders[size_t(index)]; }
    void AppendSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
    int32_t GetRemovedSubShaderCount() const { return int32_t(m_RemovedSubShaders.size()); }
    int32_t GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    SubShader& GetActiveSubShader() { return GetSubShader(m_ActiveSubShader); }
    int32_t GetSubShaderForRenderPath(int32_t path) const { return m_SubShaderPerPath[path]; }
    int32_t GetRenderQueue() const { return m_RenderQueue; }
    // The subshader's queue, or the shader's when the subshader has none.
    int32_t GetSubShaderQueue(int32_t index) const;
    // The tag's value in the active subshader, or in the first subshader that has it.
    ShaderTagID GetTag(ShaderTagID tag, bool activeOnly) const;
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    int32_t GetDisableBatching() const { return m_DisableBatching; }
    bool IsLit() const { return m_Lit; }
    int32_t GetMaximumLOD() const { return m_MaximumLOD; }
    void SetMaximumLOD(int32_t lod) { m_MaximumLOD = lod; }

    // ---- Properties and state keys
    ShaderPropertySheet& GetDefaultProperties() { return *m_DefaultProperties; }
    void SetDefaultProperties(ShaderPropertySheet* sheet);
    // A new sheet copied from the defaults (for materials).
    ShaderPropertySheet* CreatePropertySheet(MemLabelId label) const;
    const dynamic_array<int32_t>& GetStateProperties() const { return m_StateProperties; }
    dynamic_array<int32_t>& GetStateProperties() { return m_StateProperties; }
    // 0 without state properties; else XXH32 of their float values (material first).
    int32_t ComputeStateKey(const ShaderPropertySheet* material, const ShaderPropertySheet* global) const;
    // Device states for key on every pass of every subshader.
    void CreateStatesForKey(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);

    // ---- Names
    const core::string& GetName() const { return m_Name; }
    const core::string& GetFallbackName() const { return m_FallbackName; }
    const core::string& GetCustomEditorName() const { return m_CustomEditorName; }
    void SetNames(const core::string& name, const core::string& customEditor, const core::string& fallback);
    dynamic_array<std::pair<core::string, core::string>>& GetDependencies() { return m_Dependencies; }

private:
    dynamic_array<SubShader*> m_SubShaders{kMemShader};
    dynamic_array<SubShader*> m_RemovedSubShaders{kMemShader};
    int32_t m_SubShaderPerPath[kShaderRenderPathCount] = {-1, -1, -1, -1, -1, -1};
    int32_t m_ActiveSubShader = 0;
    int32_t m_RenderQueue = 2000;
    int32_t m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    int32_t m_DisableBatching = 0;
    bool m_Lit = false;
    dynamic_array<int32_t> m_StateProperties{kMemShader};
    ShaderPropertySheet* m_DefaultProperties = nullptr;
    core::string m_Name{kMemShader};
    core::string m_CustomEditorName{kMemShader};
    core::string m_FallbackName{kMemShader};
    dynamic_array<std::pair<core::string, core::string>> m_Dependencies{kMemShader};
};
