// The classes of "TolvaEngine.TextRenderingModule.dll".
#include "api/modules/ScriptApiModules.h"
#include "api/text/TextGenerator.h"
#include "cilnat/Registration.h"
#include "cilnat/System/Reflection.h"

namespace api
{
void RegisterTextRenderingModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    using namespace TolvaEngine;
    const uint32_t sealed = kTypeAttrPublic | kTypeAttrSealed;
    // Matches a C# "private static readonly" field; it is used below for the two default values of
    // UIVertex.
    const uint32_t staticInitOnly = kFieldAttrPrivate | kFieldAttrStatic | kFieldAttrInitOnly;

    ClassInfo* style = image.Enum<FontStyle>("TolvaEngine", "FontStyle");
    // Naming std::pair on the first entry fixes the element type of the whole list as a pair of
    // const char* and int. The bare braces after it convert to that type, so whichever entry comes
    // first must keep the name.
    for (auto [name, value] : {std::pair{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}})
        AddEnumValue(style, name, value);
    ClassInfo* anchor = image.Enum<TextAnchor>("TolvaEngine", "TextAnchor");
    // The values run row by row, three to a row, so an anchor is row * 3 + column: MiddleRight is
    // 1 * 3 + 2 = 5.
    for (auto [name, value] : {std::pair{"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
                               {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7},
                               {"LowerRight", 8}})
        AddEnumValue(anchor, name, value);
    ClassInfo* error = image.Enum<TextGenerationError>("TolvaEngine", "TextGenerationError");
    // The value 3 is skipped because the nonzero errors are separate bits: both custom-font errors
    // together give 1 | 2 = 3, which stays distinct from NoFont at 4.
    for (auto [name, value] : {std::pair{"None", 0}, {"CustomSizeOnNonDynamicFont", 1}, {"CustomStyleOnNonDynamicFont", 2},
                               {"NoFont", 4}})
        AddEnumValue(error, name, value);

    image.Class<Font>("TolvaEngine", "Font", sealed);
    image.Class<Font::TextureRebuildCallback>("TolvaEngine", "TextureRebuildCallback", kTypeAttrNestedPublic | kTypeAttrSealed)
        .NestedIn<Font>();
    image.Class<GUIText>("TolvaEngine", "GUIText", sealed);

    // The static fields live in UIVertexStatics, apart from the struct, and are bound by address
    // under their managed names. The two defaults are private and read-only, while simpleVert is
    // public and stays writable. The type's static constructor has to be registered explicitly
    // along with them.
    image.ValueType<UIVertex>("TolvaEngine", "UIVertex")
        .StaticField("s_DefaultColor", &UIVertexStatics::s_DefaultColor, staticInitOnly)
        .StaticField("s_DefaultTangent", &UIVertexStatics::s_DefaultTangent, staticInitOnly)
        .StaticField("simpleVert", &UIVertexStatics::simpleVert, kFieldAttrPublic | kFieldAttrStatic)
        .ClassConstructor(&UIVertex::ClassConstructor);
    image.ValueType<UICharInfo>("TolvaEngine", "UICharInfo");
    image.ValueType<UILineInfo>("TolvaEngine", "UILineInfo");
    image.ValueType<TextGenerationSettings>("TolvaEngine", "TextGenerationSettings");
    image.Class<TextGenerator>("TolvaEngine", "TextGenerator", sealed | kTypeAttrSequentialLayout);
}
} // namespace api
