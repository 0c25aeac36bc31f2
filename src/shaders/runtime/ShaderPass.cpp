/*
 * Holds what a pass does apart from being applied: reading its type and flags from its tags,
 * counting references, attaching stage programs and deciding whether the device can run it.
 * ReadPassTags works on the tag map as it stands, so it has to run again after the tags change.
 * CheckSupport relies on the programs already being attached and on the device states built with
 * key 0 when the pass state was converted.
 */
#include "shaders/runtime/ShaderPass.h"

#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"

namespace
{
// Whether a tag value's text, upper-cased (ASCII letters only), contains the word.
bool TagValueContains(ShaderTagID value, const char* word)
{
    // The upper-casing works on a local copy, so the stored tag name is unchanged. The word must
    // be given in upper case, and it matches anywhere in the text: "OnlyDirectional" contains
    // "ONLYDIRECTIONAL".
    core::string text = GetShaderTagName(value);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] >= 'a' && text[i] <= 'z')
            text[i] = char(text[i] - 'a' + 'A');
    }
    return std::strstr(text.c_str(), word) != nullptr;
}
}

void ShaderPass::ReadPassTags()
{
    // A pass without a light mode tag is kPassAlways, while one whose light mode matches no known
    // type becomes kPassNeverExecuted. The two cases must stay apart.
    m_PassType = kPassAlways;
    ShaderTagMap::const_iterator lightMode = m_Tags.find(kShaderTagLightMode);
    if (lightMode != m_Tags.end())
    {
        m_PassType = kPassNeverExecuted;
        for (int32_t type = 0; type < kShaderPassTypeCount; ++type)
        {
            if (GetShaderPassTypeTagID(ShaderPassType(type)) == lightMode->second)
            {
                m_PassType = ShaderPassType(type);
                break;
            }
        }
    }
    m_PassFlags = 0;
    ShaderTagMap::const_iterator options = m_Tags.find(kShaderTagRequireOptions);
    if (options != m_Tags.end() && TagValueContains(options->second, "SOFTVEGETATION"))
        m_PassFlags |= kPassFlagSoftVegetation;
    ShaderTagMap::const_iterator flags = m_Tags.find(kShaderTagPassFlags);
    if (flags != m_Tags.end() && TagValueContains(flags->second, "ONLYDIRECTIONAL"))
        m_PassFlags |= kPassFlagOnlyDirectional;
}

ShaderPass* ShaderPass::Create(int32_t kind)
{
    return TOLVA_NEW(ShaderPass, kMemShader)(kind);
}

void ShaderPass::Release()
{
    // The count is a plain integer, not an atomic one. The caller must not touch the pass after
    // giving up its reference.
    if (--m_RefCount == 0)
        DeleteLabelled(this, kMemShader);
}

void ShaderPass::AddProgram(int32_t stage, ShaderProgram* program)
{
    m_State.AddProgram(stage, program);
    // Shadow variants are noted only if the state really holds this program afterwards; otherwise
    // the flag would describe a program the pass does not use.
    if (program != nullptr && m_State.GetProgram(stage) == program)
        SetHasShadowVariants(stage, program->HasShadowVariants());
}

namespace
{
void PrintUnsupported(const char* format, const char* shaderName, const char* passName)
{
    PrintConsole("WARNING: Shader ");
    PrintConsole(format, shaderName, passName);
}

// Whether the device can run a render target's blend operations (codes 0-35).
bool SupportsBlendOps(const GraphicsCaps& caps, int32_t op, int32_t alphaOp)
{
    // Codes 3 and 4 need min/max support whether they appear in the colour or the alpha operation.
    for (int32_t code : {op, alphaOp})
    {
        if ((code == 3 || code == 4) && !caps.hasBlendMinMax)
            return false;
    }
    // A logical operation replaces the whole blend: only the colour operation asks for one.
    if (op >= 5 && op <= 20 && !caps.hasBlendLogicOps)
        return false;
    // Codes 21 to 35 need the same code for colour and alpha: 21 with 21 passes given the
    // capability, 21 with 0 fails.
    if (op >= 21 && op <= 35 && (!caps.hasAdvancedBlend || alphaOp != op))
        return false;
    // Catches the opposite mix, such as colour 0 with alpha 21, which the test above lets through
    // because it looks at the colour code's range.
    if (alphaOp >= 21 && alphaOp <= 35 && alphaOp != op)
        return false;
    return true;
}
}

bool ShaderPass::CheckSupport(const char* shaderName)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (m_Kind == kShaderPassUse)
        return false;
    if (m_Kind == kShaderPassGrab)
        return caps.npotRenderTextureSupport > 0;
    if (m_State.GetProgram(kShaderVertex) == nullptr)
    {
        PrintUnsupported("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, m_Name.c_str());
        return false;
    }
    if (m_State.GetProgram(kShaderFragment) == nullptr)
    {
        PrintUnsupported("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, m_Name.c_str());
        return false;
    }
    // Unlike the two checks above, this and the remaining ones reject the pass without printing
    // anything.
    if (m_State.AreProgramsMissing())
        return false;
    if (m_State.separateBlend && !caps.hasPerTargetBlend)
        return false;
    // The operations of the states built at load (key 0).
    const ShaderPassDeviceStates* states = m_State.FindStates(0);
    // With no blend state to inspect, the operations cannot be judged and the pass is accepted.
    if (states == nullptr || states->blend == nullptr)
        return true;
    for (int32_t target = 0; target < m_State.GetUsedBlendTargetCount(); ++target)
    {
        // These operations were resolved against the default properties, so an operation driven by
        // a property is judged by its default and not by a material's value.
        const GfxRenderTargetBlendState& desc = states->blend->sourceState.renderTargets[target];
        if (!SupportsBlendOps(caps, desc.blendOp, desc.blendOpAlpha))
            return false;
    }
    return true;
}
