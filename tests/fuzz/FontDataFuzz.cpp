// Fuzz target: arbitrary bytes as a dynamic font's font file, opened and a few glyphs
// rendered into its texture. An input starting with 'R' is the file itself; any other input
// is a list of (offset, byte) edits applied to the installed DejaVu Sans, so the mutations
// reach deep into a real font's tables.
#include <cstdio>
#include <vector>

#include "FontFuzzWorld.h"

namespace
{
const std::vector<char>& InstalledFont()
{
    static const std::vector<char> bytes = [] {
        std::vector<char> out;
        if (FILE* f = std::fopen("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb"))
        {
            char buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
                out.insert(out.end(), buffer, buffer + n);
            std::fclose(f);
        }
        return out;
    }();
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFontFuzzWorld();
    SetConsoleOutputHook(SilentFontFuzzHook);
    std::vector<char> fontData;
    if (size > 0 && data[0] == 'R')
    {
        fontData.assign(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);
    }
    else
    {
        fontData = InstalledFont();
        for (size_t i = 0; i + 4 <= size && !fontData.empty(); i += 4)
        {
            const uint32_t offset = uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16;
            fontData[offset % fontData.size()] = char(data[i + 3]);
        }
    }

    TextRendering::Font* font = ProduceForFontFuzz<TextRendering::Font>();
    Texture2D* texture = ProduceForFontFuzz<Texture2D>();
    font->SetFontSize(16);
    font->SetTextureReferenceInstanceID(texture->GetInstanceID());
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    impl.m_FontData.assign(fontData.data(), fontData.data() + fontData.size());
    impl.m_FontNames.push_back(core::string("Fuzzed", kMemFont));
    impl.m_FontRenderingMode = size > 1 ? data[1] % 5 : 0;
    font->AwakeAfterLoad(kDidLoadFromDisk);
    const uint16_t text[] = {'A', 'g', '_', 0x00E9, 0x0416, 0x10A0, '1'};
    impl.RequestCharacters(text, 7, 16, 0, nullptr, 1.0f);
    impl.RequestCharacters(text, 3, 24, 3, nullptr, 1.0f);
    DestroySingleObject(font);
    DestroySingleObject(texture);
    SetConsoleOutputHook(nullptr);
    return 0;
}
