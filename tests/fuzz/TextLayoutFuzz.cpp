// Fuzz target: arbitrary UTF-16 text (with rich-text tags) laid out in a static font; the
// first bytes choose the extents, alignment, tab size and flags.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FontFuzzWorld.h"
#include "text/layout/TextLayout.h"

namespace
{
// Builds the font on the first call and hands the same object to each later input, so a change to
// its tables would carry over between inputs.
TextRendering::Font* LayoutFont()
{
    static TextRendering::Font* font = [] {
        TextRendering::Font* f = ProduceForFontFuzz<TextRendering::Font>();
        f->SetFontSize(16);
        f->SetLineSpacing(20.0f);
        TextRendering::FontImpl& impl = f->GetImpl();
        impl.m_Ascent = 15.0f;
        impl.m_Descent = -5.0f;
        for (uint32_t c = 32; c < 127; ++c)
        {
            TextRendering::CharacterInfo info;
            info.index = c;
            info.uv = Rectf(float(c) / 128.0f, 0.0f, 1.0f / 128.0f, 1.0f);
            // Widths run from 3 to 9 and the advance is 2 more: 'A' is 65, 65 % 7 is 2, so its
            // glyph is 5 wide and advances 7.
            info.vert = Rectf(1.0f, 12.0f, float(c % 7) + 3.0f, -14.0f);
            info.advance = float(c % 7) + 5.0f;
            impl.m_CharacterRects.push_back(info);
        }
        impl.m_KerningValues.push_back(TextRendering::KerningPair({'A', 'V'}, -2.0f));
        // Called last, once the rectangles and the kerning pair are in place.
        f->AwakeAfterLoad(kDidLoadFromDisk);
        return f;
    }();
    return font;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFontFuzzWorld();
    SetConsoleOutputHook(SilentFontFuzzHook);
    TextLayoutSettings settings;
    settings.richText = true;
    settings.size = 16;
    settings.extentsHeight = 400.0f;
    // Shorter inputs keep the defaults, and all their bytes count as text.
    if (size >= 4)
    {
        settings.extentsWidth = float(data[0]);
        settings.alignment = data[1] % 4;
        settings.tabSize = data[2] % 9;
        settings.pixelCorrect = (data[3] & 1) != 0;
        settings.keepOutOfBoundsLines = (data[3] & 2) != 0;
        settings.alignByGeometry = (data[3] & 4) != 0;
        settings.scaleFactor = (data[3] & 8) != 0 ? 2.0f : 1.0f;
        data += 4;
        size -= 4;
    }
    // An odd last byte is dropped: a 9-byte input leaves 5 after the settings and gives 2 units.
    std::vector<uint16_t> text(size / 2);
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * 2);
    dynamic_array<UIVertex> vertices(kMemTempAlloc);
    // Four vertices per unit plus four spare: 2 units get 12, and empty text still gets 4. Text
    // and vertices are declared before the layout, so they outlive it.
    vertices.resize_initialized((text.size() + 1) * 4);
    TextLayout layout(text.data(), int32_t(text.size()), LayoutFont()->GetImpl(), settings, vertices);
    layout.Prepare();
    int32_t flags = 0;
    layout.Generate(flags);
    layout.GetBounds();
    if (layout.GetVertexCount() > int32_t(vertices.size()))
        abort();
    // Indices are held against the buffer size, not against GetVertexCount().
    for (int32_t m = 0; m < kMaxTextLayoutMaterials; ++m)
        for (uint16_t index : layout.GetIndices(m))
            if (index >= vertices.size())
                abort();
    SetConsoleOutputHook(nullptr);
    return 0;
}
