// Writes the seeds of font_asset_fuzz: fonts in their stream form, written by the font's own
// routine (a static font with kerning, a dynamic font with names and data, a grid font whose
// grid fields stand where the version-3 tree of the fuzz target reads them).
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "FontFuzzWorld.h"
#include "objects/transfer/ObjectCopy.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    StartFontFuzzWorld();
    const std::string folder = argv[1];
    bool ok = true;
    auto write = [&](TextRendering::Font& font, const char* name) {
        std::vector<uint8_t> bytes;
        ok = WriteObjectToMemory(font, bytes, 0) && WriteCorpusFile(folder + "/" + name, bytes) && ok;
        DestroySingleObject(&font);
    };

    TextRendering::Font* font = ProduceForFontFuzz<TextRendering::Font>();
    font->SetName("Static");
    font->SetFontSize(16);
    for (uint32_t c = 'a'; c <= 'f'; ++c)
    {
        TextRendering::CharacterInfo info;
        info.index = c;
        info.uv = Rectf(0.1f, 0.2f, 0.1f, -0.2f);
        info.vert = Rectf(1.0f, 10.0f, 8.0f, -12.0f);
        info.advance = 9.0f;
        font->GetImpl().m_CharacterRects.push_back(info);
    }
    font->GetImpl().m_KerningValues.push_back(TextRendering::KerningPair({'a', 'b'}, -1.0f));
    font->GetImpl().m_ConvertCase = 1;
    write(*font, "static_font");

    font = ProduceForFontFuzz<TextRendering::Font>();
    font->SetName("Dynamic");
    font->SetFontSize(24);
    font->GetImpl().m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    const char data[] = "\x00\x01\x00\x00\x00\x08\x00\x80";
    font->GetImpl().m_FontData.assign(data, data + sizeof(data) - 1);
    font->GetImpl().m_FontNames.push_back(core::string("Arial", kMemFont));
    font->GetImpl().m_FontNames.push_back(core::string("Helvetica Bold", kMemFont));
    write(*font, "dynamic_font");

    font = ProduceForFontFuzz<TextRendering::Font>();
    font->SetName("Grid");
    font->GetImpl().m_FontRenderingMode = 4;
    font->GetImpl().m_CharacterSpacing = 2;
    font->GetImpl().m_UseLegacyBoundsCalculation = true;
    font->GetImpl().m_PixelScale = -4.0f;
    write(*font, "grid_font");
    return ok ? 0 : 1;
}
