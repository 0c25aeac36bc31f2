// Laying out a 1,000-character paragraph of cached glyphs (word wrapping at 400 units, rich
// text on, the glyph requests finding everything cached) against a plain loop that looks up
// each glyph with std::lower_bound on the same glyph table and writes its four vertices, in
// the same run. "ratio" is layout time over loop time (goal: at most 3).
#include <algorithm>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "objects/base/ObjectModel.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "text/fonts/Font.h"
#include "text/fonts/FontImpl.h"
#include "text/init/RegisterTextClasses.h"
#include "text/layout/TextLayout.h"

namespace
{
// Builds a font by hand, so no font file is needed. The caller owns it and destroys it.
TextRendering::Font* MakeBenchFont()
{
    InitializeObjectModel([] {
        RegisterShadersClasses();
        RegisterGraphicsClasses();
        RegisterTextClasses();
    });
    TextRendering::Font* font = static_cast<TextRendering::Font*>(
        Object::Produce(TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetFontSize(16);
    font->SetLineSpacing(20.0f);
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_Ascent = 15.0f;
    impl.m_Descent = -5.0f;
    // Covers the 95 printable ASCII characters, which includes every character of the test text.
    for (uint32_t c = 32; c < 127; ++c)
    {
        TextRendering::CharacterInfo info;
        info.index = c;
        // Each glyph takes one column of a 128-column strip: 'A' (65) starts at 65/128.
        info.uv = Rectf(float(c) / 128.0f, 0.0f, 1.0f / 128.0f, 1.0f);
        // The height is negative: the quad runs from y = 12 at the top down to -2.
        info.vert = Rectf(1.0f, 12.0f, 7.0f, -14.0f);
        info.advance = 9.0f;
        impl.m_CharacterRects.push_back(info);
    }
    // Called once the metrics and character rectangles are in place, as they would be for a font
    // just read from disk.
    font->AwakeAfterLoad(kDidLoadFromDisk);
    return font;
}

void BM_TextLayoutVsGlyphLookupLoop(benchmark::State& state)
{
    TextRendering::Font* font = MakeBenchFont();
    const TextRendering::FontImpl& impl = font->GetImpl();
    const std::string words = "the quick brown fox jumps over the lazy dog and keeps running ";
    std::vector<uint16_t> text;
    // The current length picks the next letter, so the 62-character phrase repeats until there are
    // 1,000. Its trailing space keeps the words apart where copies meet.
    while (text.size() < 1000)
        text.push_back(uint16_t(words[text.size() % words.size()]));
    dynamic_array<UIVertex> vertices(kMemTempAlloc);
    // Four vertices for each character plus one spare quad: 1,001 × 4 = 4,004.
    vertices.resize_initialized((text.size() + 1) * 4);
    std::vector<UIVertex> plain((text.size() + 1) * 4);
    TextLayoutSettings settings;
    settings.size = 16;
    settings.richText = true;
    // With an advance of 9, about 44 characters fit on a line, so the text wraps many times.
    settings.extentsWidth = 400.0f;
    // Far taller than the paragraph, so the height does not limit the layout.
    settings.extentsHeight = 100000.0f;
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                // The layout object is built anew each round, so its construction counts as layout
                // time, while the vertex buffer is reused.
                TextLayout layout(text.data(), int32_t(text.size()), font->GetImpl(), settings, vertices);
                layout.Prepare();
                int32_t flags = 0;
                layout.Generate(flags);
                benchmark::DoNotOptimize(vertices.data());
            },
            [&] {
                float x = 0.0f;
                for (size_t i = 0; i < text.size(); ++i)
                {
                    TextRendering::CharacterInfo key;
                    key.index = text[i];
                    key.size = 16;
                    key.style = 0;
                    key.scale = 1.0f;
                    // The binary search relies on the table being sorted by GlyphKeyLess, the same
                    // order it is given here.
                    const TextRendering::CharacterInfo* glyph =
                        std::lower_bound(impl.m_GlyphTable.begin(), impl.m_GlyphTable.end(), key, TextRendering::GlyphKeyLess);
                    // A key beyond the last entry leaves its quad untouched and the pen where it
                    // was.
                    if (glyph == impl.m_GlyphTable.end())
                        continue;
                    UIVertex* v = &plain[i * 4];
                    const float left = x + glyph->vert.x, right = left + glyph->vert.width;
                    // Negating turns y downwards: 12 and height -14 give a top of -12 and a bottom
                    // of 2.
                    const float top = -glyph->vert.y, bottom = -(glyph->vert.y + glyph->vert.height);
                    v[0].position = Vector3f(left, top, 0.0f);
                    v[1].position = Vector3f(right, top, 0.0f);
                    v[2].position = Vector3f(right, bottom, 0.0f);
                    v[3].position = Vector3f(left, bottom, 0.0f);
                    // The top corners take the upper edge of the glyph's texture rectangle and the
                    // bottom corners the lower one.
                    v[0].uv0 = Vector2f(glyph->uv.x, glyph->uv.y + glyph->uv.height);
                    v[1].uv0 = Vector2f(glyph->uv.x + glyph->uv.width, glyph->uv.y + glyph->uv.height);
                    v[2].uv0 = Vector2f(glyph->uv.x + glyph->uv.width, glyph->uv.y);
                    v[3].uv0 = Vector2f(glyph->uv.x, glyph->uv.y);
                    // The pen only moves right; this loop never wraps, so line breaking is work
                    // the layout alone does.
                    x += glyph->advance;
                }
                benchmark::DoNotOptimize(plain.data());
            });
    }
    sides.Report(state);
    DestroySingleObject(font);
}
} // namespace

BENCHMARK(BM_TextLayoutVsGlyphLookupLoop);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
