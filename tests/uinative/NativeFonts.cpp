/*
 * Makes native fonts in memory, wraps them for managed tests, and measures or forces growth of
 * their glyph textures. Both makers fill in the font's fields first and call AwakeAfterLoad last,
 * as if the data had come from disk. The static font carries its own glyph table; the dynamic one
 * carries font file bytes and a texture that it refers to by instance ID. The size limit is
 * process-wide state shared by later tests.
 */
#include "NativeFonts.h"

#include <cstdio>
#include <vector>

#include "gfx/caps/GraphicsCaps.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/ObjectModel.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "text/fonts/Font.h"
#include "text/fonts/FontImpl.h"

namespace UINative
{
namespace
{
constexpr const char* kSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reset runs here because Object::Produce is called directly, so callers start from the type's
// reset values before they set fields.
template<class T>
T* Produce()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

System::Object* Managed(Object* object)
{
    return object != nullptr ? reinterpret_cast<System::Object*>(GetScriptingWrapper(object)) : nullptr;
}

TextRendering::Font* NativeFont(System::Object* managed)
{
    return managed != nullptr ? dynamic_cast<TextRendering::Font*>(static_cast<Object*>(
                                    ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(managed))))
                              : nullptr;
}

// Reads in 64 KiB chunks until fread returns 0; a file that cannot be opened gives an empty
// vector, not an error.
std::vector<char> ReadFile(const char* path)
{
    std::vector<char> bytes;
    if (FILE* f = std::fopen(path, "rb"))
    {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}
} // namespace

MadeFont NewStaticFont(int32_t fontSize, float advance)
{
    TextRendering::Font* font = Produce<TextRendering::Font>();
    font->SetName("Static");
    font->SetFontSize(fontSize);
    font->SetLineSpacing(20.0f);
    TextRendering::FontImpl& impl = font->GetImpl();
    // Ascent 15 and descent -5 span 20 pixels, the same as the line spacing, whatever fontSize is
    // passed.
    impl.m_Ascent = 15.0f;
    impl.m_Descent = -5.0f;
    for (uint32_t c = 32; c < 127; ++c)
    {
        TextRendering::CharacterInfo info;
        info.index = c;
        // Each character gets its own 1/256-wide column by code: 'A' (65) starts at u = 65/256, so
        // a test can tell glyphs apart by their uv.
        info.uv = Rectf(float(c) / 256.0f, 0.0f, 1.0f / 256.0f, 1.0f);
        // The negative height runs down from the top at 12 to -2. With the default advance of 10
        // the quad is 8 wide, from x = 1 to 9, leaving a pixel free on each side.
        info.vert = Rectf(1.0f, 12.0f, advance - 2.0f, -14.0f);
        info.advance = advance;
        impl.m_CharacterRects.push_back(info);
    }
    font->AwakeAfterLoad(kDidLoadFromDisk);
    return {Managed(font), nullptr};
}

MadeFont NewDynamicFont(int32_t fontSize)
{
    TextRendering::Font* font = Produce<TextRendering::Font>();
    font->SetName("Dynamic");
    font->SetFontSize(fontSize);
    Texture2D* texture = Produce<Texture2D>();
    // The font holds the texture by ID, which is why the texture is returned too for the caller to
    // destroy.
    font->SetTextureReferenceInstanceID(texture->GetInstanceID());
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    const std::vector<char> bytes = ReadFile(kSansPath);
    impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    impl.m_FontNames.push_back(core::string("DejaVu Sans", kMemFont));
    font->AwakeAfterLoad(kDidLoadFromDisk);
    return {Managed(font), Managed(texture)};
}

// Changes the global caps at once; pass the returned value back in afterwards, or the limit stays
// for whatever runs next.
int32_t SetMaxTextureSize(int32_t size)
{
    const int32_t before = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = size;
    return before;
}

void GlyphTextureSize(System::Object* managedFont, int32_t& width, int32_t& height)
{
    width = height = 0;
    TextRendering::Font* font = NativeFont(managedFont);
    Object* texture = font != nullptr ? PPtrToObject(font->GetTextureInstanceID()) : nullptr;
    // The type is checked before the static casts below; a missing or other texture leaves the
    // size at 0 x 0.
    if (texture == nullptr || !texture->Is<Texture2D>())
        return;
    width = static_cast<Texture2D*>(texture)->GetDataWidth();
    height = static_cast<Texture2D*>(texture)->GetDataHeight();
}

bool RebuildGlyphTexture(System::Object* managedFont)
{
    TextRendering::Font* font = NativeFont(managedFont);
    if (font == nullptr)
        return false;
    int32_t width0, height0;
    GlyphTextureSize(managedFont, width0, height0);
    std::vector<uint16_t> characters;
    // Starts at 33 because a space has no ink to fill the texture; 33 to 126 makes 94 glyphs per
    // size.
    for (uint16_t c = 33; c < 127; ++c)
        characters.push_back(c);
    // Ten sizes at most, 24 to 240. A change in either dimension from the starting size counts as
    // the rebuild and ends the loop.
    for (int32_t size = 24; size <= 240; size += 24)
    {
        font->GetImpl().RequestCharacters(characters.data(), int32_t(characters.size()), size, 0, nullptr, 1.0f);
        int32_t width, height;
        GlyphTextureSize(managedFont, width, height);
        if (width != width0 || height != height0)
            return true;
    }
    return false;
}
} // namespace UINative
