#pragma once
// The parsed shader form: a shader description parsed ahead of time into a tree of records
// (properties, sub-shaders, passes with their fixed render state and programs, tags and
// dependencies). The shader runtime builds its passes from it. Each record has one transfer
// routine over the five back ends; names that are registry IDs in memory (property names,
// tags, keywords, parameter names) are stored as their texts.
#include <cstdint>
#include <map>
#include <vector>

#include "core/strings/String.h"
#include "shaders/serialized/SerializedProgram.h"
#include "shaders/tags/ShaderTags.h"

// A render-state value: fixed, or taken from a material property when name is not -1.
struct SerializedShaderFloatValue
{
    float val = 0.0f;
    int32_t name = -1; // property name ID

    static const char* GetTypeString() { return "SerializedShaderFloatValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderVectorValue
{
    SerializedShaderFloatValue x, y, z, w;
    int32_t name = -1;

    static const char* GetTypeString() { return "SerializedShaderVectorValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderRTBlendState
{
    SerializedShaderFloatValue srcBlend{1.0f, -1};
    SerializedShaderFloatValue destBlend{0.0f, -1};
    SerializedShaderFloatValue srcBlendAlpha{1.0f, -1};
    SerializedShaderFloatValue destBlendAlpha{0.0f, -1};
    SerializedShaderFloatValue blendOp{0.0f, -1};
    SerializedShaderFloatValue blendOpAlpha{0.0f, -1};
    SerializedShaderFloatValue colMask{15.0f, -1};

    static const char* GetTypeString() { return "SerializedShaderRTBlendState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedStencilOp
{
    SerializedShaderFloatValue pass, fail, zFail, comp;

    static const char* GetTypeString() { return "SerializedStencilOp"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Tag ID to tag ID; files hold the names, written in the byte order of the keys.
struct SerializedTagMap
{
    ShaderTagMap tags;

    static const char* GetTypeString() { return "SerializedTagMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

inline constexpr int kShaderRenderTargetBlendStates = 8;

struct SerializedShaderState
{
    core::string m_Name{kMemString};
    SerializedShaderFloatValue zClip, zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedShaderRTBlendState rtBlend[kShaderRenderTargetBlendStates];
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef, fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;
    bool rtSeparateBlend = false;

    static const char* GetTypeString() { return "SerializedShaderState"; }
    // Version 2; version 1 held a single blend state in the state's own fields.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Program stages: 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain; slot 0 is never stored.
inline constexpr int kShaderProgramStageCount = 6;

struct SerializedPass
{
    int32_t m_Type = 0; // 0 normal, 1 use-pass, 2 grab pass
    SerializedShaderState m_State;
    uint32_t m_ProgramMask = 0;
    SerializedProgram programs[kShaderProgramStageCount];
    bool m_HasInstancingVariant = false;
    core::string m_UseName{kMemString};
    core::string m_Name{kMemString};
    core::string m_TextureName{kMemString};
    SerializedTagMap m_Tags;
    // Every parameter and keyword name of the pass's sub-programs, with its index.
    std::map<core::string, int32_t> m_NameIndices;

    static const char* GetTypeString() { return "SerializedPass"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Before a write: numbers every name of the sub-programs of the stages in m_ProgramMask
    // (first met first) into m_NameIndices and the records' m_NameIndex, and replaces each
    // m_KeywordIndices with the name indices of its keyword set.
    void BuildNameIndices();
    // After a read: gives the records their names back and rebuilds the keyword sets.
    void ResolveNameIndices();
};

struct SerializedTextureProperty
{
    core::string m_DefaultName{kMemString};
    int32_t m_TexDim = 1;

    static const char* GetTypeString() { return "SerializedTextureProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedProperty
{
    core::string m_Name{kMemString};
    core::string m_Description{kMemString};
    std::vector<core::string> m_Attributes;
    int32_t m_Type = 0; // 0 colour, 1 vector, 2 float, 3 range, 4 texture
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0, 0, 0, 0};
    SerializedTextureProperty m_DefTexture;

    static const char* GetTypeString() { return "SerializedProperty"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedProperties
{
    std::vector<SerializedProperty> m_Props;

    static const char* GetTypeString() { return "SerializedProperties"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedSubShader
{
    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;

    static const char* GetTypeString() { return "SerializedSubShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShaderDependency
{
    core::string from{kMemString};
    core::string to{kMemString};

    static const char* GetTypeString() { return "SerializedShaderDependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SerializedShader
{
    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    core::string m_Name{kMemString};
    core::string m_CustomEditorName{kMemString};
    core::string m_FallbackName{kMemString};
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;

    static const char* GetTypeString() { return "SerializedShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
