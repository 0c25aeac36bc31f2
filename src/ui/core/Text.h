/*
 * Declares the text graphic, its settings record and the per-font tracking that ties them to
 * texture rebuilds. The settings record only stores values; the matching setters on Text compare
 * them, write them through and mark the graphic dirty, so changes at run time belong there. Two
 * generators live in each text, one filled while drawing and one used by the preferred size
 * getters that layout reads. The tracker's state is static and shared by all texts, and it relies
 * on each text reporting the font it was tracked under.
 */
#pragma once
// TolvaEngine.UI.Text: the graphic that draws a string. Its font and layout choices live in a
// FontSettings record; the engine's text generator lays out the glyphs, and the generated quads
// are copied into the vertex helper, scaled from font pixels to canvas units and moved as one
// block so the first glyph lands on a pixel. FontRebuildTracker keeps, per font, the enabled
// texts, so a rebuilt glyph texture regenerates every text drawn with it.
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/attributes/TextAreaAttribute.h"
#include "api/serialization/ISerializationCallbackReceiver.h"
#include "api/text/Font.h"
#include "api/text/TextGenerator.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Delegate.h"
#include "ui/core/MaskableGraphic.h"
#include "ui/layout/LayoutInterfaces.h"

namespace TolvaEngine::UI
{
// Declared ahead because the tracker's list and method signatures name Text before its definition.
class Text;

// The numbers are serialized with the settings and also cast to int for the generator's
// horizontalOverflow, so renumbering would alter saved texts and the generated layout alike.
enum class TextHorizontalMode : int32_t
{
    Wrap = 0,
    Overflow = 1,
};

// Bound in the same way as the horizontal modes, here to the generator's verticalOverflow.
enum class TextVerticalMode : int32_t
{
    Truncate = 0,
    Overflow = 1,
};

// A plain record with no link back to the Text that owns it. Its setters neither clamp nor mark
// anything dirty, so a value written here directly shows up only when something else triggers a
// rebuild.
class FontSettings : public System::Object, public ISerializationCallbackReceiver
{
    CIL_CLASS(FontSettings, System::Object, ISerializationCallbackReceiver)
public:
    // The attribute lets data saved under the older key "font" still load into this field. The
    // other fields that carry it work the same way, so dropping a key would lose those saved
    // values.
    CIL_FIELD(private, cilnat::Ref<Font>, m_Font, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("font")>);
    // Reaches the generator only for a dynamic font; for a fixed one it sets the scale in
    // Text::get_pixelsPerUnit instead.
    CIL_FIELD(private, int32_t, m_FontSize, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("fontSize")>) = 14;
    CIL_FIELD(private, FontStyle, m_FontStyle, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("fontStyle")>) =
        FontStyle::Normal;
    CIL_FIELD(private, bool, m_AutoFit, TolvaEngine::SerializeField);
    // After loading, the minimum is at most the font size and the maximum at least that size; the
    // defaults 10, 14 and 40 already satisfy this. Both are passed to the generator as 0 when the
    // font is not dynamic.
    CIL_FIELD(private, int32_t, m_AutoFitMinSize, TolvaEngine::SerializeField) = 10;
    CIL_FIELD(private, int32_t, m_AutoFitMaxSize, TolvaEngine::SerializeField) = 40;
    CIL_FIELD(private, TextAnchor, m_Alignment, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("alignment")>) =
        TextAnchor::UpperLeft;
    CIL_FIELD(private, bool, m_AlignToGlyphs, TolvaEngine::SerializeField);
    CIL_FIELD(private, bool, m_RichText, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("richText")>) = true;
    CIL_FIELD(private, TextHorizontalMode, m_HorizontalMode, TolvaEngine::SerializeField) = TextHorizontalMode::Wrap;
    CIL_FIELD(private, TextVerticalMode, m_VerticalMode, TolvaEngine::SerializeField) = TextVerticalMode::Truncate;
    // Handed to the generator unchanged as its lineSpacing.
    CIL_FIELD(private, float, m_LineSpacingFactor, TolvaEngine::SerializeField) = 1.0f;

public:
    FontSettings() {}
    // Makes a new record on each call. Every Text therefore owns its settings, and changing one
    // does not alter another.
    CIL_STATIC_METHOD(public, cilnat::Ref<FontSettings>, get_defaults, ()) { return cilnat::NewObject<FontSettings>(); }
    CIL_PROPERTY(defaults, get_defaults, );

    CIL_METHOD(public, cilnat::Ref<Font>, get_font, ()) { return m_Font; }
    CIL_METHOD(public, void, set_font, (cilnat::Ref<Font> value)) { m_Font = value; }
    CIL_METHOD(public, int32_t, get_fontSize, ()) { return m_FontSize; }
    CIL_METHOD(public, void, set_fontSize, (int32_t value)) { m_FontSize = value; }
    CIL_METHOD(public, FontStyle, get_fontStyle, ()) { return m_FontStyle; }
    CIL_METHOD(public, void, set_fontStyle, (FontStyle value)) { m_FontStyle = value; }
    CIL_METHOD(public, bool, get_autoFit, ()) { return m_AutoFit; }
    CIL_METHOD(public, void, set_autoFit, (bool value)) { m_AutoFit = value; }
    CIL_METHOD(public, int32_t, get_autoFitMinSize, ()) { return m_AutoFitMinSize; }
    CIL_METHOD(public, void, set_autoFitMinSize, (int32_t value)) { m_AutoFitMinSize = value; }
    CIL_METHOD(public, int32_t, get_autoFitMaxSize, ()) { return m_AutoFitMaxSize; }
    CIL_METHOD(public, void, set_autoFitMaxSize, (int32_t value)) { m_AutoFitMaxSize = value; }
    CIL_METHOD(public, TextAnchor, get_alignment, ()) { return m_Alignment; }
    CIL_METHOD(public, void, set_alignment, (TextAnchor value)) { m_Alignment = value; }
    CIL_METHOD(public, bool, get_alignToGlyphs, ()) { return m_AlignToGlyphs; }
    CIL_METHOD(public, void, set_alignToGlyphs, (bool value)) { m_AlignToGlyphs = value; }
    CIL_METHOD(public, bool, get_richText, ()) { return m_RichText; }
    CIL_METHOD(public, void, set_richText, (bool value)) { m_RichText = value; }
    CIL_METHOD(public, TextHorizontalMode, get_horizontalMode, ()) { return m_HorizontalMode; }
    CIL_METHOD(public, void, set_horizontalMode, (TextHorizontalMode value)) { m_HorizontalMode = value; }
    CIL_METHOD(public, TextVerticalMode, get_verticalMode, ()) { return m_VerticalMode; }
    CIL_METHOD(public, void, set_verticalMode, (TextVerticalMode value)) { m_VerticalMode = value; }
    CIL_METHOD(public, float, get_lineSpacing, ()) { return m_LineSpacingFactor; }
    CIL_METHOD(public, void, set_lineSpacing, (float value)) { m_LineSpacingFactor = value; }

    // Nothing needs preparing before a save; the interface just requires the method. The work is
    // on the loading side.
    CIL_OVERRIDE_METHOD(public, void, OnBeforeSerialize, ()) {}
    // Sizes from the file clamped: the font size to [0, 300], the best-fit bounds around it.
    CIL_OVERRIDE_METHOD(public, void, OnAfterDeserialize, ());
};

// Two rules hold between calls: a font is a key only while its list has at least one text, and the
// handler is attached to the font event only while the map has at least one key.
class FontRebuildTracker : public System::Object
{
    CIL_CLASS(FontRebuildTracker, System::Object)
public:
    using TextList = System::Collections::Generic::List<cilnat::Ref<Text>>;
    using FontMap = System::Collections::Generic::Dictionary<cilnat::Ref<Font>, cilnat::Ref<TextList>>;

    // Holds strong references to fonts and texts, so an entry lasts until Untrack removes it.
    CIL_STATIC_FIELD(private, cilnat::Ref<FontMap>, s_Tracked);
    // One handler object, added and removed alike.
    CIL_STATIC_FIELD(private, cilnat::Ref<Font::RebuiltHandler>, s_Handler);

    // Creates the map and the handler, which the methods below use without a null check.
    CIL_CLASS_CONSTRUCTOR();
    // A text with no live font is ignored, and tracking the same text twice adds it once.
    CIL_STATIC_METHOD(public, void, Track, (cilnat::Ref<Text> text));
    // Call it while the text still returns the font it was tracked under. A text that was never
    // tracked is ignored.
    CIL_STATIC_METHOD(public, void, Untrack, (cilnat::Ref<Text> text));
    // Passes the event on to each text listed under the font; each text decides for itself whether
    // it can rebuild now.
    CIL_STATIC_METHOD(public, void, OnTextureRebuilt, (cilnat::Ref<Font> font));

    static int32_t TrackedFontCount() { return s_Tracked.Get()->Count(); }

private:
    FontRebuildTracker() {}
};

// Drawing and measuring share BuildGenerationSettings, so a measured size and the drawn glyphs
// come from the same font settings and differ only in the extents passed.
class Text : public MaskableGraphic, public ILayoutSource
{
    CIL_CLASS(Text, MaskableGraphic, ILayoutSource)
public:
    // Filled by the constructor and dereferenced without a test in nearly every method, so it must
    // not be null.
    CIL_FIELD(private, cilnat::Ref<FontSettings>, m_FontSettings, TolvaEngine::SerializeField);
    // set_text stores an empty string in place of null, yet readers in this class still allow for
    // null. The attribute's 3 and 10 are the fewest and most lines the editor's text box shows.
    CIL_FIELD(protected, cilnat::Ref<System::String>, m_Text, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::TextAreaAttribute, 3, 10>);
    // Null until get_generator first runs, so use the getter. It keeps the vertices of the last
    // generation until it is invalidated.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<TextGenerator>, m_Generator);
    // Also created by its getter, and used only to measure preferred sizes.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<TextGenerator>, m_LayoutGenerator);
    // True while OnPopulateMesh is using the generator; OnFontTextureRebuilt returns at once when
    // it sees this.
    CIL_RUNTIME_FIELD(private, bool, m_Generating);
    // Scratch space of four vertices, overwritten for each quad. Whatever receives it must take
    // the values out before the next quad is written.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<cilnat::Array<UIVertex>>, m_QuadBuffer);

public:
    Text();

    CIL_METHOD(public, cilnat::Ref<TextGenerator>, get_generator, ());
    CIL_METHOD(public, cilnat::Ref<TextGenerator>, get_layoutGenerator, ());
    CIL_PROPERTY(generator, get_generator, );
    CIL_PROPERTY(layoutGenerator, get_layoutGenerator, );

    CIL_METHOD(public, cilnat::Ref<Font>, get_font, ()) { return m_FontSettings->get_font(); }
    CIL_METHOD(public, void, set_font, (cilnat::Ref<Font> value));
    // Virtual, so a subclass may supply other text. OnPopulateMesh draws what this returns, while
    // the preferred sizes measure m_Text itself.
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<System::String>, get_text, ()) { return m_Text; }
    CIL_VIRTUAL_METHOD(public, void, set_text, (cilnat::Ref<System::String> value));
    CIL_METHOD(public, int32_t, get_fontSize, ()) { return m_FontSettings->get_fontSize(); }
    // This and the other settings setters share Change, so assigning the present value does
    // nothing.
    CIL_METHOD(public, void, set_fontSize, (int32_t value));
    CIL_METHOD(public, FontStyle, get_fontStyle, ()) { return m_FontSettings->get_fontStyle(); }
    CIL_METHOD(public, void, set_fontStyle, (FontStyle value));
    CIL_METHOD(public, bool, get_richText, ()) { return m_FontSettings->get_richText(); }
    CIL_METHOD(public, void, set_richText, (bool value));
    CIL_METHOD(public, bool, get_autoFit, ()) { return m_FontSettings->get_autoFit(); }
    CIL_METHOD(public, void, set_autoFit, (bool value));
    CIL_METHOD(public, int32_t, get_autoFitMinSize, ()) { return m_FontSettings->get_autoFitMinSize(); }
    CIL_METHOD(public, void, set_autoFitMinSize, (int32_t value));
    CIL_METHOD(public, int32_t, get_autoFitMaxSize, ()) { return m_FontSettings->get_autoFitMaxSize(); }
    CIL_METHOD(public, void, set_autoFitMaxSize, (int32_t value));
    CIL_METHOD(public, TextAnchor, get_alignment, ()) { return m_FontSettings->get_alignment(); }
    CIL_METHOD(public, void, set_alignment, (TextAnchor value));
    CIL_METHOD(public, bool, get_alignToGlyphs, ()) { return m_FontSettings->get_alignToGlyphs(); }
    CIL_METHOD(public, void, set_alignToGlyphs, (bool value));
    CIL_METHOD(public, TextHorizontalMode, get_horizontalMode, ()) { return m_FontSettings->get_horizontalMode(); }
    CIL_METHOD(public, void, set_horizontalMode, (TextHorizontalMode value));
    CIL_METHOD(public, TextVerticalMode, get_verticalMode, ()) { return m_FontSettings->get_verticalMode(); }
    CIL_METHOD(public, void, set_verticalMode, (TextVerticalMode value));
    CIL_METHOD(public, float, get_lineSpacing, ()) { return m_FontSettings->get_lineSpacing(); }
    CIL_METHOD(public, void, set_lineSpacing, (float value));
    CIL_PROPERTY(font, get_font, set_font);
    CIL_PROPERTY(text, get_text, set_text);
    CIL_PROPERTY(fontSize, get_fontSize, set_fontSize);
    CIL_PROPERTY(fontStyle, get_fontStyle, set_fontStyle);
    CIL_PROPERTY(richText, get_richText, set_richText);
    CIL_PROPERTY(autoFit, get_autoFit, set_autoFit);
    CIL_PROPERTY(autoFitMinSize, get_autoFitMinSize, set_autoFitMinSize);
    CIL_PROPERTY(autoFitMaxSize, get_autoFitMaxSize, set_autoFitMaxSize);
    CIL_PROPERTY(alignment, get_alignment, set_alignment);
    CIL_PROPERTY(alignToGlyphs, get_alignToGlyphs, set_alignToGlyphs);
    CIL_PROPERTY(horizontalMode, get_horizontalMode, set_horizontalMode);
    CIL_PROPERTY(verticalMode, get_verticalMode, set_verticalMode);
    CIL_PROPERTY(lineSpacing, get_lineSpacing, set_lineSpacing);

    // Font pixels per canvas unit.
    CIL_METHOD(public, float, get_pixelsPerUnit, ());
    CIL_PROPERTY(pixelsPerUnit, get_pixelsPerUnit, );
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Texture>, get_mainTexture, ());
    // The extents are the area to lay text out in, in canvas units: the full rect for drawing,
    // zero for the preferred width, and width only for the preferred height.
    CIL_METHOD(public, TextGenerationSettings, BuildGenerationSettings, (Vector2 extents));
    // Maps an anchor to a point in the unit square, with UpperRight at (1, 1) and LowerLeft at (0,
    // 0). A value outside the enum also gives (0, 0).
    CIL_STATIC_METHOD(public, Vector2, AnchorPivot, (TextAnchor anchor));
    // The built-in "Arial.ttf".
    CIL_METHOD(public, void, UseDefaultFont, ());
    // Called by FontRebuildTracker after the glyph texture has changed, when the coordinates in
    // the old vertices no longer match it.
    CIL_METHOD(public, void, OnFontTextureRebuilt, ());
    CIL_OVERRIDE_METHOD(protected, void, RebuildGeometry, ());

    // Nothing is gathered ahead of layout, because the preferred sizes are measured when they are
    // read.
    CIL_OVERRIDE_METHOD(public, void, ComputeHorizontalInput, ()) {}
    CIL_OVERRIDE_METHOD(public, void, ComputeVerticalInput, ()) {}
    CIL_OVERRIDE_METHOD(public, float, get_minWidth, ()) { return 0.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_preferredWidth, ());
    CIL_OVERRIDE_METHOD(public, float, get_flexibleWidth, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_minHeight, ()) { return 0.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_preferredHeight, ());
    CIL_OVERRIDE_METHOD(public, float, get_flexibleHeight, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, int32_t, get_priority, ()) { return 0; }

protected:
    // Enabling tracks the text after the base class has run, and disabling untracks it before the
    // base class does.
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnPopulateMesh, (cilnat::Ref<VertexHelper> toFill));

public:
    bool Generating() const { return m_Generating; }
    // Gives outside callers a way into the protected OnPopulateMesh with a helper of their own.
    void PopulateForTest(cilnat::Ref<VertexHelper> helper) { OnPopulateMesh(helper); }

private:
    // Stores through the setter when the value differs; marks the vertices, and the layout too
    // when asked.
    template<class T>
    void Change(T (FontSettings::*get)(), void (FontSettings::*set)(T), T value, bool layoutToo);
    // Tests the engine object and not just the reference, so a destroyed font counts as missing.
    bool FontAlive();
};
} // namespace TolvaEngine::UI
