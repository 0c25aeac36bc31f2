/*
 * Drives the engine's text generator and remembers what it last produced. Populate calls compare
 * the string and settings with the stored pair; on a match they return the stored error code,
 * otherwise Regenerate stores the new pair, drops the cached flags, adjusts the settings to the
 * font and makes the native call. The measuring members take the same path with overflow settings
 * changed, then read the resulting extents. Vertices, characters and lines are copied out of the
 * engine on the first read after a generation, so populate first and read afterwards.
 */
#include "api/text/TextGenerator.h"

#include "api/bindings/InternalCall.h"
#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine
{
using cilnat::Ref;
template<class T>
using List = System::Collections::Generic::List<T>;

void UIVertex::ClassConstructor()
{
    // The two defaults must be stored before the vertex below is built, because its tangent and
    // colour are read back from these statics.
    UIVertexStatics::s_DefaultColor = Color32(255, 255, 255, 255);
    UIVertexStatics::s_DefaultTangent = Vector4(1.0f, 0.0f, 0.0f, -1.0f);
    UIVertex vertex{};
    vertex.position = Vector3(0.0f, 0.0f, 0.0f);
    vertex.normal = Vector3(0.0f, 0.0f, -1.0f);
    vertex.tangent = UIVertexStatics::s_DefaultTangent.Get();
    vertex.color = UIVertexStatics::s_DefaultColor.Get();
    // The chained assignment zeroes all four texture coordinates, so no field of the template
    // vertex is left out.
    vertex.uv0 = vertex.uv1 = vertex.uv2 = vertex.uv3 = Vector2(0.0f, 0.0f);
    UIVertexStatics::simpleVert = vertex;
}

// Returns a copy, so a caller can change its position or colour without altering the shared
// template.
UIVertex UIVertex::simpleVert() { return UIVertexStatics::simpleVert.Get(); }

bool TextGenerationSettings::CompareColors(Color left, Color right) const
{
    return Mathf::Approximately(left.r, right.r) && Mathf::Approximately(left.g, right.g) &&
           Mathf::Approximately(left.b, right.b) && Mathf::Approximately(left.a, right.a);
}

bool TextGenerationSettings::CompareVector2(Vector2 left, Vector2 right) const
{
    return Mathf::Approximately(left.x, right.x) && Mathf::Approximately(left.y, right.y);
}

bool TextGenerationSettings::Equals(TextGenerationSettings other) const
{
    // Floats go through Mathf::Approximately so that rounding noise in a recomputed size does not
    // force a new layout, while integers, enums and flags must match exactly. The chain stops at
    // the first difference. A field added to the settings needs a term here, or changing it alone
    // will not trigger a regeneration.
    return CompareColors(color, other.color) && fontSize == other.fontSize &&
           Mathf::Approximately(scaleFactor, other.scaleFactor) && bestFitMinSize == other.bestFitMinSize &&
           bestFitMaxSize == other.bestFitMaxSize && Mathf::Approximately(lineSpacing, other.lineSpacing) &&
           fontStyle == other.fontStyle && richText == other.richText && textAnchor == other.textAnchor &&
           alignByGeometry == other.alignByGeometry && bestFit == other.bestFit &&
           bestFitMinSize == other.bestFitMinSize && bestFitMaxSize == other.bestFitMaxSize &&
           updateBounds == other.updateBounds && horizontalOverflow == other.horizontalOverflow &&
           verticalOverflow == other.verticalOverflow && CompareVector2(extents, other.extents) &&
           CompareVector2(pivot, other.pivot) && Object::op_Equality(font, other.font);
}

void TextGenerator::Marshal::ToNative(const TextGenerator&, Record&)
{
    cilnat::RaiseNew<System::Runtime::InteropServices::MarshalDirectiveException>(
        "Cannot marshal field 'm_LastSettings' of type 'TextGenerator'.");
}

void TextGenerator::Marshal::FromNative(const Record& record, TextGenerator& generator)
{
    // Reuses ToNative only for its exception. The const_cast leads to no write, since ToNative
    // ignores both arguments and raises at once.
    ToNative(generator, const_cast<Record&>(record));
}

TextGenerator::TextGenerator(int32_t initialCapacity)
{
    // Four vertices per character, one quad each, with room for one character more than asked. The
    // default capacity of 50 gives (50 + 1) * 4 = 204 vertices and 51 character records; the line
    // list starts at 20 whatever the capacity. These are starting capacities, not limits on the
    // text.
    m_Verts = List<UIVertex>::New((initialCapacity + 1) * 4);
    m_Characters = List<UICharInfo>::New(initialCapacity + 1);
    m_Lines = List<UILineInfo>::New(20);
    Init();
}

void TextGenerator::Finalize()
{
    // Stands in for a finally block: the base finalizer runs once on either path, and an exception
    // from Dispose is rethrown after it. Moving the base call inside the try would run it a second
    // time if it raised itself.
    try
    {
        static_cast<System::IDisposable*>(this)->Dispose();
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

void TextGenerator::Init()
{
    static constinit api::InternalCall<void(System::Object*)> init("TolvaEngine.TextGenerator::Init()");
    init(this);
}

void TextGenerator::Dispose_cpp()
{
    static constinit api::InternalCall<void(System::Object*)> dispose("TolvaEngine.TextGenerator::Dispose_cpp()");
    dispose(this);
}

namespace
{
// Logs through Debug's format members with the font as the context and its name as the one
// argument.
Ref<cilnat::Array<Ref<System::Object>>> OneArgument(Ref<System::Object> argument)
{
    // Wraps a single object in the one-element array that the format calls expect, where it fills
    // placeholder {0}.
    Ref<cilnat::Array<Ref<System::Object>>> args = cilnat::Array<Ref<System::Object>>::New(1);
    (*args)[0] = argument;
    return args;
}
} // namespace

TextGenerationSettings TextGenerator::ValidateSettings(TextGenerationSettings settings)
{
    // A dynamic font can honour every override, so its settings pass through untouched. A null
    // font takes the other path: its overrides are reset too, but without a warning, as there is
    // no font to name.
    if (settings.font && settings.font->get_dynamic())
        return settings;
    // Size 0 and Normal style mean "no override" here. With a non-dynamic font, size 14 and Bold
    // become 0 and Normal after one warning covering both; size 0 with Normal passes silently.
    if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
    {
        if (settings.font)
            Debug::LogWarningFormat(settings.font,
                                    System::String::New("Font size and style overrides are only supported for dynamic fonts. "
                                                        "Font '{0}' is not dynamic."),
                                    OneArgument(settings.font->get_name()));
        settings.fontSize = 0;
        settings.fontStyle = FontStyle::Normal;
    }
    // Checked separately from size and style, so one call can log both warnings.
    if (settings.bestFit)
    {
        if (settings.font)
            Debug::LogWarningFormat(settings.font,
                                    System::String::New("Best fit is only supported for dynamic fonts. Font '{0}' is not dynamic."),
                                    OneArgument(settings.font->get_name()));
        settings.bestFit = false;
    }
    return settings;
}

int32_t TextGenerator::PopulateWithErrorCode(Ref<System::String> str, TextGenerationSettings settings)
{
    // m_HasGenerated comes first because the stored string and settings mean nothing before the
    // first generation; Invalidate clears it to force a new one. A hit returns the stored code
    // even when that code was an error, so a failed layout is not retried for the same input.
    if (m_HasGenerated && str == m_LastString && settings.Equals(m_LastSettings))
        return m_LastValid;
    m_LastValid = Regenerate(str, settings);
    return m_LastValid;
}

bool TextGenerator::PopulateAndLogErrors(Ref<System::String> str, TextGenerationSettings settings, Ref<GameObject> context)
{
    int32_t error = PopulateWithErrorCode(str, settings);
    if (error == 0)
        return true;
    // The code is a set of bits, so each is tested on its own: 3 (1 | 2) logs both messages.
    // Unlike the warnings of ValidateSettings, these repeat on each call with unchanged input,
    // because the error code then comes from the cache.
    if ((error & int32_t(TextGenerationError::CustomSizeOnNonDynamicFont)) != 0)
        Debug::LogErrorFormat(context, System::String::New("Font '{0}' is not dynamic, which is required to override its size"),
                              OneArgument(Ref<System::Object>(settings.font)));
    if ((error & int32_t(TextGenerationError::CustomStyleOnNonDynamicFont)) != 0)
        Debug::LogErrorFormat(context, System::String::New("Font '{0}' is not dynamic, which is required to override its style"),
                              OneArgument(Ref<System::Object>(settings.font)));
    return false;
}

int32_t TextGenerator::Regenerate(Ref<System::String> str, TextGenerationSettings settings)
{
    m_LastString = str;
    m_HasGenerated = true;
    // All three lists describe the previous layout from here on. Clearing the flags makes the next
    // read of each one fetch again; the list objects themselves are kept.
    m_CachedVerts = false;
    m_CachedCharacters = false;
    m_CachedLines = false;
    // The caller's settings are stored, not the validated ones. If size 14 were stored as 0 for a
    // non-dynamic font, the next identical request would compare 14 with 0, generate again and
    // repeat the warning.
    m_LastSettings = settings;
    TextGenerationSettings v = ValidateSettings(settings);
    int32_t error = 0;
    // The bool result is dropped; success is judged by the error code alone. Vertical overflow
    // goes before horizontal, and as both are int32_t the compiler would not notice a swap.
    Populate_Internal(str, v.font, v.color, v.fontSize, v.scaleFactor, v.lineSpacing, v.fontStyle, v.richText, v.bestFit,
                      v.bestFitMinSize, v.bestFitMaxSize, v.verticalOverflow, v.horizontalOverflow, v.updateBounds,
                      v.textAnchor, v.extents, v.pivot, v.generateOutOfBounds, v.alignByGeometry, error);
    m_LastValid = error;
    return error;
}

float TextGenerator::MeasureWidth(Ref<System::String> str, TextGenerationSettings settings)
{
    // The settings arrive by value, so these changes stay out of the caller's copy. They do
    // replace the generator's remembered settings: lists read after measuring belong to the
    // measured layout, and a later populate with different overflow settings generates again.
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    PopulateWithErrorCode(str, settings);
    return get_rectExtents().get_width();
}

float TextGenerator::MeasureHeight(Ref<System::String> str, TextGenerationSettings settings)
{
    settings.verticalOverflow = 1;
    // Requests updated bounds, because the height is taken from the extents of this generation.
    settings.updateBounds = true;
    PopulateWithErrorCode(str, settings);
    return get_rectExtents().get_height();
}

bool TextGenerator::Populate_Internal(Ref<System::String> str, Ref<Font> font, Color color, int32_t fontSize,
                                      float scaleFactor, float lineSpacing, FontStyle style, bool richText,
                                      bool resizeTextForBestFit, int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
                                      int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds,
                                      TextAnchor anchor, Vector2 extents, Vector2 pivot, bool generateOutOfBounds,
                                      bool alignByGeometry, int32_t& error)
{
    if (font == nullptr)
    {
        error = int32_t(TextGenerationError::NoFont);
        return false;
    }
    // The native side reports through an unsigned out value, so a local receives it and is
    // converted to the signed code used by the callers.
    uint32_t result = 0;
    bool generated = Populate_Internal_cpp(str, font, color, fontSize, scaleFactor, lineSpacing, style, richText,
                                           resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize, verticalOverFlow,
                                           horizontalOverflow, updateBounds, anchor, extents.x, extents.y, pivot.x,
                                           pivot.y, generateOutOfBounds, alignByGeometry, result);
    error = int32_t(result);
    return generated;
}

bool TextGenerator::Populate_Internal_cpp(Ref<System::String> str, Ref<Font> font, Color color, int32_t fontSize,
                                          float scaleFactor, float lineSpacing, FontStyle style, bool richText,
                                          bool resizeTextForBestFit, int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
                                          int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds,
                                          TextAnchor anchor, float extentsX, float extentsY, float pivotX, float pivotY,
                                          bool generateOutOfBounds, bool alignByGeometry, uint32_t& error)
{
    // The pointer types and their order must agree with the signature string below: references
    // cross as raw object pointers, enums as int32_t, and the two vectors as four separate floats.
    static constinit api::InternalCall<bool(System::Object*, System::Object*, System::Object*, Color*, int32_t, float, float,
                                            int32_t, bool, bool, int32_t, int32_t, int32_t, int32_t, bool, int32_t, float,
                                            float, float, float, bool, bool, uint32_t*)>
        populate("TolvaEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(TolvaEngine.TextGenerator,System.String,"
                 "TolvaEngine.Font,TolvaEngine.Color&,System.Int32,System.Single,System.Single,TolvaEngine.FontStyle,"
                 "System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,"
                 "TolvaEngine.TextAnchor,System.Single,System.Single,System.Single,System.Single,System.Boolean,"
                 "System.Boolean,System.UInt32&)");
    // The binding takes the colour by address; the local only has to live until the call returns.
    Color local = color;
    return populate(this, str.Object(), font.Object(), &local, fontSize, scaleFactor, lineSpacing, int32_t(style), richText,
                    resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize, verticalOverFlow, horizontalOverflow,
                    updateBounds, int32_t(anchor), extentsX, extentsY, pivotX, pivotY, generateOutOfBounds,
                    alignByGeometry, &error);
}

Rect TextGenerator::get_rectExtents()
{
    static constinit api::InternalCall<void(System::Object*, Rect*)> get(
        "TolvaEngine.TextGenerator::INTERNAL_get_rectExtents(TolvaEngine.Rect&)");
    return api::ResultThroughLocal<Rect>(get, this);
}

Ref<List<UIVertex>> TextGenerator::get_vertices()
{
    if (!m_CachedVerts)
    {
        // The flag is set after the fill, so if the fill raises, the next read tries again. The
        // same list object is refilled after each generation, so a caller that keeps it sees its
        // contents replaced; copy it to hold on to an old layout.
        GetVertices(m_Verts);
        m_CachedVerts = true;
    }
    return m_Verts;
}

Ref<List<UICharInfo>> TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

Ref<List<UILineInfo>> TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

// These three fill a list supplied by the caller and leave the cached flags alone, so each call
// goes to the engine.
void TextGenerator::GetVertices(Ref<List<UIVertex>> vertices) { GetVerticesInternal(Ref<System::Object>(vertices)); }
void TextGenerator::GetCharacters(Ref<List<UICharInfo>> characters) { GetCharactersInternal(Ref<System::Object>(characters)); }
void TextGenerator::GetLines(Ref<List<UILineInfo>> lines) { GetLinesInternal(Ref<System::Object>(lines)); }

void TextGenerator::GetVerticesInternal(Ref<System::Object> vertices)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> get(
        "TolvaEngine.TextGenerator::GetVerticesInternal(System.Object)");
    get(this, vertices.Object());
}

void TextGenerator::GetCharactersInternal(Ref<System::Object> characters)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> get(
        "TolvaEngine.TextGenerator::GetCharactersInternal(System.Object)");
    get(this, characters.Object());
}

void TextGenerator::GetLinesInternal(Ref<System::Object> lines)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> get(
        "TolvaEngine.TextGenerator::GetLinesInternal(System.Object)");
    get(this, lines.Object());
}

int32_t TextGenerator::get_characterCount()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.TextGenerator::get_characterCount()");
    return get(this);
}

int32_t TextGenerator::get_lineCount()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.TextGenerator::get_lineCount()");
    return get(this);
}
} // namespace TolvaEngine
