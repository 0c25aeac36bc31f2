// The size of a text-and-image content (image left of the text, a width constraint that takes
// the width case) through a style: StyleCalcSize with a stand-in text module that answers a
// fixed size, against the same arithmetic written inline over the known sizes, run side by
// side. "ratio" is StyleCalcSize's time over the inline form's; the goal is at most 2.
#include <algorithm>

#include "BenchSupport.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/textures/Texture2D.h"
#include "imgui/GUIStyle.h"
#include "imgui/state/GUIState.h"
#include "imgui/style/GUIContent.h"
#include "imgui/style/GUIStyleDrawing.h"
#include "objects/base/ObjectModel.h"
#include "objects/modules/ModuleInterfaces.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "text/fonts/Font.h"
#include "text/init/RegisterTextClasses.h"

namespace
{
constexpr int kCallsPerRound = 1000;
constexpr float kTextWidth = 60.0f;
constexpr float kTextHeight = 18.0f;

class FixedSizeGenerator : public TextRendering::ITextMeshGenerator
{
public:
    float GetTextWidth() const override { return kTextWidth; }
    float GetTextHeight() const override { return kTextHeight; }
    Vector2f GetTextOrigin(const Rectf& rect) const override { return rect.GetPosition(); }
    ImmediateDrawMesh* GetMesh() override { return nullptr; }
};

class FixedSizeText : public TextRendering::ITextRendering
{
public:
    TextRendering::ITextMeshGenerator* GetGenerator(const TextRendering::TextGenerationSettings&) override { return &m_Generator; }
    // As the engine's module does: the size straight from its own generator.
    Vector2f GetTextSize(const TextRendering::TextGenerationSettings&) override
    {
        return Vector2f(m_Generator.FixedSizeGenerator::GetTextWidth(), m_Generator.FixedSizeGenerator::GetTextHeight());
    }

private:
    FixedSizeGenerator m_Generator;
};

// What StyleCalcSize computes for image position 0 with both sizes known.
Vector2f InlineSize(const GUIStyle& style, float tw, float th, float iw, float ih, Vector2f c)
{
    if (c.x > 0.0f && tw + iw > c.x)
    {
        const float width = std::max(c.x - tw, 0.0f);
        ih = width > 0.0f ? ih * width / iw : 0.0f;
        iw = width;
    }
    return Vector2f(tw + iw + float(style.padding.left + style.padding.right),
                    std::max(th, ih) + float(style.padding.top + style.padding.bottom));
}

void BM_StyleCalcSizeOverInline(benchmark::State& benchmarkState)
{
    if (!IsObjectModelInitialized())
        InitializeObjectModel([] {
            RegisterShadersClasses();
            RegisterGraphicsClasses();
            RegisterTextClasses();
        });
    CreateGUIStates();
    FixedSizeText text;
    SetITextRendering(&text);
    Texture2D* image = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemDefault, kCreateObjectDefault));
    image->Reset();
    image->InitStorage(32, 32, kTexFormatRGBA32, 0, 1, 1, 0);
    TextRendering::Font* font = static_cast<TextRendering::Font*>(Object::Produce(
        TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemDefault, kCreateObjectDefault));
    font->Reset();
    font->SetLineSpacing(18.0f);
    font->SetFontSize(16);

    GUIStyle style;
    style.font = font->GetInstanceID();
    style.padding = RectOffsetValue{4, 4, 2, 2};
    GUIContent content;
    content.text = u"Options";
    content.image = image->GetInstanceID();
    const Vector2f constraints(80.0f, 0.0f);

    float sum = 0.0f;
    bench::SideBySide sides;
    for (auto _ : benchmarkState)
        sides.Round(
            [&] {
                for (int n = 0; n < kCallsPerRound; ++n)
                    sum += StyleCalcSize(style, content, constraints).y;
            },
            [&] {
                for (int n = 0; n < kCallsPerRound; ++n)
                {
                    benchmark::DoNotOptimize(style);
                    sum += InlineSize(style, kTextWidth, kTextHeight, 32.0f, 32.0f, constraints).y;
                }
            });
    benchmark::DoNotOptimize(sum);
    sides.Report(benchmarkState);
    SetITextRendering(nullptr);
    DestroySingleObject(font);
    DestroySingleObject(image);
    DestroyGUIStates();
}
} // namespace

BENCHMARK(BM_StyleCalcSizeOverInline);

TOLVA_BENCHMARK_MAIN()
