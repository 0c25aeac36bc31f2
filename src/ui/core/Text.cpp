/*
 * Turns a string and its font settings into glyph quads, and keeps them current when the settings
 * or the font's texture change. Setters compare, store and mark the graphic dirty; the later
 * rebuild calls OnPopulateMesh, which runs the text generator and copies its vertices out in
 * canvas units. FontRebuildTracker holds a static map from font to texts and listens to the font
 * event while that map has entries. A text must be untracked under its old font before the font
 * changes, since the map is keyed by it.
 */
#include "ui/core/Text.h"

#include <algorithm>

#include "api/assets/Resources.h"
#include "api/rendering/Material.h"
#include "ui/core/CanvasRebuildRegistry.h"
#include "ui/core/VertexHelper.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

void FontSettings::OnAfterDeserialize()
{
    // The order matters, since the font size is fixed first and then bounds the other two. A
    // stored size of 400 becomes 300, a minimum of 10 stays, and a maximum of 40 is raised to 300.
    m_FontSize = std::clamp(m_FontSize, 0, 300);
    m_AutoFitMinSize = std::clamp(m_AutoFitMinSize, 0, m_FontSize);
    m_AutoFitMaxSize = std::clamp(m_AutoFitMaxSize, m_FontSize, 300);
}

void FontRebuildTracker::ClassConstructor()
{
    s_Tracked = FontMap::New();
    s_Handler = Font::RebuiltHandler::New(&FontRebuildTracker::OnTextureRebuilt);
}

void FontRebuildTracker::Track(Ref<Text> text)
{
    Ref<Font> font = text->get_font();
    if (!TolvaEngine::Object::op_Implicit(font))
        return;
    Ref<FontMap> tracked = s_Tracked.Get();
    Ref<TextList> texts;
    if (!tracked->TryGetValue(font, texts))
    {
        // Tested before the Add, so the handler is attached once, when the map goes from no fonts
        // to one.
        if (tracked->Count() == 0)
            Font::add_textureRebuilt(s_Handler.Get());
        texts = TextList::New();
        tracked->Add(font, texts);
    }
    // Both set_font and OnEnable call Track, so a text may arrive twice. The test keeps it in the
    // list once, and one Remove is then enough to take it out.
    if (!texts->Contains(text))
        texts->Add(text);
}

void FontRebuildTracker::Untrack(Ref<Text> text)
{
    // A font destroyed since the text was tracked still keys its set: looked up by reference, so
    // the entry and the event handler go with the last text.
    Ref<Font> font = text->get_font();
    if (font.Object() == nullptr)
        return;
    Ref<FontMap> tracked = s_Tracked.Get();
    Ref<TextList> texts;
    if (!tracked->TryGetValue(font, texts))
        return;
    texts->Remove(text);
    // The font's entry stays while other texts use it. An empty list is never left in the map,
    // because the count of fonts decides when the handler is detached.
    if (texts->Count() != 0)
        return;
    tracked->Remove(font);
    if (tracked->Count() == 0)
        Font::remove_textureRebuilt(s_Handler.Get());
}

void FontRebuildTracker::OnTextureRebuilt(Ref<Font> font)
{
    Ref<TextList> texts;
    // The event reports whichever font was rebuilt, including fonts that no tracked text uses.
    if (!s_Tracked.Get()->TryGetValue(font, texts))
        return;
    for (int32_t i = 0; i < texts->Count(); ++i)
        (*texts)[i]->OnFontTextureRebuilt();
}

Text::Text() : m_FontSettings(FontSettings::get_defaults()), m_Text(System::String::New(""))
{
    // One four-vertex array serves every quad that OnPopulateMesh emits, which avoids an
    // allocation per glyph.
    m_QuadBuffer = cilnat::Array<UIVertex>::New(4);
    set_legacyMeshGeneration(false);
}

Ref<TextGenerator> Text::get_generator()
{
    // Built on first use and then kept. The text length is only a constructor argument at that
    // moment; a longer text set later does not replace the generator.
    if (m_Generator.Get() == nullptr)
        m_Generator = m_Text.Get() != nullptr && m_Text->Length() > 0 ? cilnat::NewObject<TextGenerator>(m_Text->Length())
                                                                       : cilnat::NewObject<TextGenerator>();
    return m_Generator;
}

Ref<TextGenerator> Text::get_layoutGenerator()
{
    // Measuring has its own generator, so a preferred size query does not disturb the vertices
    // generated for drawing.
    if (m_LayoutGenerator.Get() == nullptr)
        m_LayoutGenerator = cilnat::NewObject<TextGenerator>();
    return m_LayoutGenerator;
}

bool Text::FontAlive() { return TolvaEngine::Object::op_Implicit(m_FontSettings->get_font()); }

void Text::set_font(Ref<Font> value)
{
    if (TolvaEngine::Object::op_Equality(m_FontSettings->get_font(), value))
        return;
    // Untrack looks the text up under its current font, so it has to run before the new font is
    // stored, and Track after it. In another order the text would stay listed under the old font.
    FontRebuildTracker::Untrack(Ref<Text>(this));
    m_FontSettings->set_font(value);
    FontRebuildTracker::Track(Ref<Text>(this));
    MarkAllDirty();
}

void Text::set_text(Ref<System::String> value)
{
    // Null and empty count as the same text, and both are stored as an empty string.
    if (value.Get() == nullptr || value->Length() == 0)
    {
        if (m_Text.Get() == nullptr || m_Text->Length() == 0)
            return;
        m_Text = System::String::New("");
        MarkVerticesDirty();
        return;
    }
    // Compared by content, so a different string object with the same characters causes no
    // rebuild.
    if (m_Text.Get() != nullptr && System::String::CilEquals(m_Text.Get(), value.Get()))
        return;
    m_Text = value;
    MarkVerticesDirty();
    MarkLayoutDirty();
}

template<class T>
void Text::Change(T (FontSettings::*get)(), void (FontSettings::*set)(T), T value, bool layoutToo)
{
    // Reads through the getter first, so storing an equal value costs no rebuild: setting size 14
    // on a text that already has 14 marks nothing.
    FontSettings& settings = *m_FontSettings;
    if ((settings.*get)() == value)
        return;
    (settings.*set)(value);
    MarkVerticesDirty();
    if (layoutToo)
        MarkLayoutDirty();
}

void Text::set_fontSize(int32_t value) { Change(&FontSettings::get_fontSize, &FontSettings::set_fontSize, value, true); }
void Text::set_fontStyle(FontStyle value) { Change(&FontSettings::get_fontStyle, &FontSettings::set_fontStyle, value, true); }
void Text::set_richText(bool value) { Change(&FontSettings::get_richText, &FontSettings::set_richText, value, true); }
void Text::set_autoFit(bool value) { Change(&FontSettings::get_autoFit, &FontSettings::set_autoFit, value, true); }
void Text::set_autoFitMinSize(int32_t value)
{
    Change(&FontSettings::get_autoFitMinSize, &FontSettings::set_autoFitMinSize, value, true);
}
void Text::set_autoFitMaxSize(int32_t value)
{
    Change(&FontSettings::get_autoFitMaxSize, &FontSettings::set_autoFitMaxSize, value, true);
}
void Text::set_alignment(TextAnchor value) { Change(&FontSettings::get_alignment, &FontSettings::set_alignment, value, true); }
void Text::set_alignToGlyphs(bool value)
{
    // The only setting here that passes false: a change regenerates the vertices but does not ask
    // for a new layout.
    Change(&FontSettings::get_alignToGlyphs, &FontSettings::set_alignToGlyphs, value, false);
}
void Text::set_horizontalMode(TextHorizontalMode value)
{
    Change(&FontSettings::get_horizontalMode, &FontSettings::set_horizontalMode, value, true);
}
void Text::set_verticalMode(TextVerticalMode value)
{
    Change(&FontSettings::get_verticalMode, &FontSettings::set_verticalMode, value, true);
}
void Text::set_lineSpacing(float value) { Change(&FontSettings::get_lineSpacing, &FontSettings::set_lineSpacing, value, true); }

float Text::get_pixelsPerUnit()
{
    Ref<Canvas> canvas = get_canvas();
    if (!TolvaEngine::Object::op_Implicit(canvas))
        return 1.0f;
    Ref<Font> font = m_FontSettings->get_font();
    // A dynamic font is rasterised at the size needed, so only the canvas scale counts. A missing
    // font takes the same path.
    if (!TolvaEngine::Object::op_Implicit(font) || font->get_dynamic())
        return canvas->get_scaleFactor();
    const int32_t size = m_FontSettings->get_fontSize();
    // Size 0 is within the range that deserialization allows, so this guards the division below.
    // It also keeps the result above zero, since callers divide by it.
    if (size < 1 || font->get_fontSize() < 1)
        return 1.0f;
    // A fixed font of size 32 shown at size 16 gives 2 font pixels per unit, so the generated
    // quads are halved when drawn.
    return float(font->get_fontSize()) / float(size);
}

Ref<Texture> Text::get_mainTexture()
{
    Ref<Font> font = m_FontSettings->get_font();
    // The glyph quads index into the font's own texture, so that one comes first. The text's
    // material and then the base class are asked only if some link in the chain is missing.
    if (TolvaEngine::Object::op_Implicit(font))
        if (Ref<Material> material = font->get_material(); TolvaEngine::Object::op_Implicit(material))
            if (Ref<Texture> texture = material->get_mainTexture(); TolvaEngine::Object::op_Implicit(texture))
                return texture;
    if (TolvaEngine::Object::op_Implicit(m_Material))
        return m_Material->get_mainTexture();
    return Graphic::get_mainTexture();
}

Vector2 Text::AnchorPivot(TextAnchor anchor)
{
    switch (anchor)
    {
    // x runs from 0 at the left to 1 at the right, y from 0 at the bottom to 1 at the top.
    case TextAnchor::UpperLeft: return Vector2(0.0f, 1.0f);
    case TextAnchor::UpperCenter: return Vector2(0.5f, 1.0f);
    case TextAnchor::UpperRight: return Vector2(1.0f, 1.0f);
    case TextAnchor::MiddleLeft: return Vector2(0.0f, 0.5f);
    case TextAnchor::MiddleCenter: return Vector2(0.5f, 0.5f);
    case TextAnchor::MiddleRight: return Vector2(1.0f, 0.5f);
    case TextAnchor::LowerLeft: return Vector2(0.0f, 0.0f);
    case TextAnchor::LowerCenter: return Vector2(0.5f, 0.0f);
    case TextAnchor::LowerRight: return Vector2(1.0f, 0.0f);
    }
    return Vector2(0.0f, 0.0f);
}

TextGenerationSettings Text::BuildGenerationSettings(Vector2 extents)
{
    FontSettings& m = *m_FontSettings;
    const bool dynamicFont = FontAlive() && m.get_font()->get_dynamic();
    TextGenerationSettings settings{};
    settings.font = m.get_font();
    settings.color = get_color();
    // A font that is not dynamic has its glyphs at one fixed size, so size and best-fit bounds are
    // passed as 0 and the scaling is left to get_pixelsPerUnit.
    settings.fontSize = dynamicFont ? m.get_fontSize() : 0;
    settings.lineSpacing = m.get_lineSpacing();
    settings.richText = m.get_richText();
    settings.scaleFactor = get_pixelsPerUnit();
    settings.fontStyle = m.get_fontStyle();
    settings.textAnchor = m.get_alignment();
    settings.alignByGeometry = m.get_alignToGlyphs();
    settings.bestFit = m.get_autoFit();
    settings.bestFitMinSize = dynamicFont ? m.get_autoFitMinSize() : 0;
    settings.bestFitMaxSize = dynamicFont ? m.get_autoFitMaxSize() : 0;
    settings.updateBounds = false;
    settings.verticalOverflow = int32_t(m.get_verticalMode());
    settings.horizontalOverflow = int32_t(m.get_horizontalMode());
    settings.extents = extents;
    settings.pivot = get_rectTransform()->get_pivot();
    settings.generateOutOfBounds = false;
    return settings;
}

void Text::UseDefaultFont()
{
    set_font(Resources::GetBuiltinResource<Font>(System::String::New("Arial.ttf")));
}

void Text::OnFontTextureRebuilt()
{
    // Generating glyphs can itself rebuild the font texture and call back here. Invalidating the
    // generator in the middle of its own populate is what the flag prevents.
    if (IsDestroyed() || m_Generating)
        return;
    // Done for an inactive text too, so its old glyph coordinates are not reused when it is next
    // drawn.
    get_generator()->Invalidate();
    if (!IsActive())
        return;
    // While a rebuild pass is running the geometry is redone on the spot rather than queued by
    // marking it dirty.
    if (CanvasRebuildRegistry::IsGraphicRebuildRunning() || CanvasRebuildRegistry::IsLayoutRebuildRunning())
        RebuildGeometry();
    else
        MarkAllDirty();
}

void Text::RebuildGeometry()
{
    if (FontAlive())
        Graphic::RebuildGeometry();
}

void Text::OnEnable()
{
    MaskableGraphic::OnEnable();
    // A disabled text is untracked and misses texture rebuilds, so its earlier result cannot be
    // relied on.
    get_generator()->Invalidate();
    FontRebuildTracker::Track(Ref<Text>(this));
}

void Text::OnDisable()
{
    FontRebuildTracker::Untrack(Ref<Text>(this));
    MaskableGraphic::OnDisable();
}

void Text::OnPopulateMesh(Ref<VertexHelper> toFill)
{
    if (!FontAlive())
        return;
    // Set only after the font test, so that return needs no reset. Both exits below must clear it,
    // or later texture rebuilds would be ignored for this text.
    m_Generating = true;
    const Rect rect = get_rectTransform()->get_rect();
    const TextGenerationSettings settings = BuildGenerationSettings(Vector2(rect.get_width(), rect.get_height()));
    Ref<TextGenerator> generator = get_generator();
    generator->PopulateAndLogErrors(get_text(), settings, get_gameObject());

    Ref<System::Collections::Generic::List<UIVertex>> verts = generator->get_vertices();
    toFill->Clear();
    // The generator ends its list with the four vertices of a closing line feed, never drawn; a
    // generation that produced less (a font gone since the test above, a failed populate) draws
    // nothing.
    const int32_t count = verts->Count() - 4;
    if (count <= 0)
    {
        m_Generating = false;
        return;
    }
    const float unitsPerPixel = 1.0f / get_pixelsPerUnit();
    const Vector2 first((*verts)[0].position.x * unitsPerPixel, (*verts)[0].position.y * unitsPerPixel);
    // The shift is taken from the first vertex and applied to all of them, which keeps the glyph
    // spacing. If x 3.3 snaps to 3.0, every vertex moves by -0.3.
    const Vector2 snapped = PixelAdjustPoint(first);
    const Vector2 offset(snapped.x - first.x, snapped.y - first.y);
    const bool moved = Vector2::op_Inequality(offset, Vector2(0.0f, 0.0f));
    cilnat::Array<UIVertex>& quad = *m_QuadBuffer;
    for (int32_t i = 0; i < count; ++i)
    {
        // The low two bits give the corner within the quad: vertex 5 goes to slot 1 of the second
        // quad. A list of 12 vertices has count 8 and yields two quads.
        const int32_t slot = i & 3;
        quad[slot] = (*verts)[i];
        quad[slot].position = Vector3(quad[slot].position.x * unitsPerPixel, quad[slot].position.y * unitsPerPixel,
                                      quad[slot].position.z * unitsPerPixel);
        if (moved)
        {
            quad[slot].position.x += offset.x;
            quad[slot].position.y += offset.y;
        }
        if (slot == 3)
            toFill->AddQuad(m_QuadBuffer);
    }
    m_Generating = false;
}

float Text::get_preferredWidth()
{
    const TextGenerationSettings settings = BuildGenerationSettings(Vector2(0.0f, 0.0f));
    // The generator measures in font pixels; 120 pixels at 2 pixels per unit is a width of 60.
    return get_layoutGenerator()->MeasureWidth(m_Text, settings) / get_pixelsPerUnit();
}

float Text::get_preferredHeight()
{
    // Height depends on where lines wrap, so the current width is passed in. It is meaningful only
    // once the width has been settled.
    const TextGenerationSettings settings = BuildGenerationSettings(Vector2(PixelAdjustedRect().get_width(), 0.0f));
    return get_layoutGenerator()->MeasureHeight(m_Text, settings) / get_pixelsPerUnit();
}
} // namespace TolvaEngine::UI
