#include "shaders/runtime/ShaderPass.h"

#include <cstring>

namespace
{
// Whether a tag value's text, upper-cased (ASCII letters only), contains the word.
bool TagValueContains(ShaderTagID value, const char* word)
{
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
