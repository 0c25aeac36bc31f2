#pragma once
// TolvaEngine.TextGenerator lays out a string with a font into glyph quads, character
// positions and line records through the engine's text generator. The managed half decides
// when to generate: it remembers the last string and settings and skips the native call while
// both are unchanged, resets what a non-dynamic font cannot honour, measures preferred sizes,
// and fills its three result lists only when they are read after a generation.
#include "api/bindings/Marshalling.h"
#include "api/math/Color.h"
#include "api/math/Rect.h"
#include "api/math/Vector2.h"
#include "api/math/Vector4.h"
#include "api/objects/GameObject.h"
#include "api/text/Font.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Markers.h"

namespace TolvaEngine
{
// One vertex of the generated quads, as the engine writes it (76 bytes).
struct UIVertex
{
    CIL_VALUE_TYPE(UIVertex)
    CIL_FIELD(public, Vector3, position);
    CIL_FIELD(public, Vector3, normal);
    CIL_FIELD(public, Color32, color);
    CIL_FIELD(public, Vector2, uv0);
    CIL_FIELD(public, Vector2, uv1);
    CIL_FIELD(public, Vector2, uv2);
    CIL_FIELD(public, Vector2, uv3);
    CIL_FIELD(public, Vector4, tangent);

public:
    // Sets the default colour, the default tangent and the simple vertex.
    static void ClassConstructor();
    static UIVertex simpleVert();
};
static_assert(sizeof(UIVertex) == 76, "UIVertex is the engine's 76-byte vertex record");

struct UIVertexStatics
{
    static inline cilnat::StaticField<Color32, UIVertex> s_DefaultColor;
    static inline cilnat::StaticField<Vector4, UIVertex> s_DefaultTangent;
    static inline cilnat::StaticField<UIVertex, UIVertex> simpleVert;
};

// The origin of one character and its advance.
struct UICharInfo
{
    CIL_VALUE_TYPE(UICharInfo)
    CIL_FIELD(public, Vector2, cursorPos);
    CIL_FIELD(public, float, charWidth);
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is a position and a width");

struct UILineInfo
{
    CIL_VALUE_TYPE(UILineInfo)
    CIL_FIELD(public, int32_t, startCharIdx);
    CIL_FIELD(public, int32_t, height);
    CIL_FIELD(public, float, topY);
    CIL_FIELD(public, float, leading);
};
static_assert(sizeof(UILineInfo) == 16, "UILineInfo is two ints and two floats");

// Bit flags of a generation's result.
enum class TextGenerationError : int32_t
{
    None = 0,
    CustomSizeOnNonDynamicFont = 1,
    CustomStyleOnNonDynamicFont = 2,
    NoFont = 4,
};

// Every input of a generation but the string, in the order the native call reads them from.
struct TextGenerationSettings
{
    CIL_VALUE_TYPE(TextGenerationSettings)
    CIL_FIELD(public, cilnat::Ref<Font>, font);
    CIL_FIELD(public, Color, color);
    CIL_FIELD(public, int32_t, fontSize);
    CIL_FIELD(public, float, lineSpacing);
    CIL_FIELD(public, bool, richText);
    CIL_FIELD(public, float, scaleFactor);
    CIL_FIELD(public, FontStyle, fontStyle);
    CIL_FIELD(public, TextAnchor, textAnchor);
    CIL_FIELD(public, bool, alignByGeometry);
    CIL_FIELD(public, bool, bestFit);
    CIL_FIELD(public, int32_t, bestFitMinSize);
    CIL_FIELD(public, int32_t, bestFitMaxSize);
    CIL_FIELD(public, bool, updateBounds);
    // 1 is the unbounded mode the measuring members use.
    CIL_FIELD(public, int32_t, verticalOverflow);
    CIL_FIELD(public, int32_t, horizontalOverflow);
    CIL_FIELD(public, Vector2, extents);
    CIL_FIELD(public, Vector2, pivot);
    CIL_FIELD(public, bool, generateOutOfBounds);

public:
    // Colours, scale, spacing, extents and pivot under approximate equality, the font under the
    // engine object rule, the rest exactly; generateOutOfBounds is not compared.
    CIL_METHOD(public, bool, Equals, (TextGenerationSettings other) const);
    CIL_METHOD(private, bool, CompareColors, (Color left, Color right) const);
    CIL_METHOD(private, bool, CompareVector2, (Vector2 left, Vector2 right) const);

public:
    // The font reference cannot cross to native code by value: both copies raise
    // MarshalDirectiveException naming it.
    struct Record
    {
        void* font;
    };
    using Marshal = api::FieldMarshalling<&TextGenerationSettings::font, &Record::font>;
};

// Natives reach the native generator through m_Ptr by name: the interface base puts it after
// the header and the interface slot.
class TextGenerator : public System::Object, public System::IDisposable
{
    CIL_CLASS(TextGenerator, System::Object, System::IDisposable)
public:
    CIL_FIELD(internal, void*, m_Ptr);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_LastString);
    CIL_FIELD(private, TextGenerationSettings, m_LastSettings);
    CIL_FIELD(private, bool, m_HasGenerated);
    CIL_FIELD(private, int32_t, m_LastValid);
    CIL_FIELD(private, cilnat::Ref<System::Collections::Generic::List<UIVertex>>, m_Verts);
    CIL_FIELD(private, cilnat::Ref<System::Collections::Generic::List<UICharInfo>>, m_Characters);
    CIL_FIELD(private, cilnat::Ref<System::Collections::Generic::List<UILineInfo>>, m_Lines);
    CIL_FIELD(private, bool, m_CachedVerts);
    CIL_FIELD(private, bool, m_CachedCharacters);
    CIL_FIELD(private, bool, m_CachedLines);

public:
    TextGenerator() : TextGenerator(50) {}
    CIL_CONSTRUCTOR(public, TextGenerator, (int32_t initialCapacity));
    // Dispose, then the base finalizer, which runs also when Dispose raises.
    void Finalize() override;
    CIL_OVERRIDE_METHOD(public, void, Dispose, ()) { Dispose_cpp(); }

    CIL_METHOD(public, void, Invalidate, ()) { m_HasGenerated = false; }
    CIL_STATIC_METHOD(private, TextGenerationSettings, ValidateSettings, (TextGenerationSettings settings));
    CIL_METHOD(public, bool, Populate, (cilnat::Ref<System::String> str, TextGenerationSettings settings))
    {
        return PopulateWithErrorCode(str, settings) == 0;
    }
    CIL_METHOD(public, int32_t, PopulateWithErrorCode, (cilnat::Ref<System::String> str, TextGenerationSettings settings));
    // Logs the two native errors against the context; a missing font alone logs nothing.
    CIL_METHOD(public, bool, PopulateAndLogErrors,
               (cilnat::Ref<System::String> str, TextGenerationSettings settings, cilnat::Ref<GameObject> context));
    CIL_METHOD(private, int32_t, Regenerate, (cilnat::Ref<System::String> str, TextGenerationSettings settings));
    // Unbounded both ways.
    CIL_METHOD(public, float, MeasureWidth, (cilnat::Ref<System::String> str, TextGenerationSettings settings));
    // Unbounded vertically; the caller's horizontal overflow stays.
    CIL_METHOD(public, float, MeasureHeight, (cilnat::Ref<System::String> str, TextGenerationSettings settings));

    CIL_METHOD(public, Rect, get_rectExtents, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::Generic::List<UIVertex>>, get_vertices, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::Generic::List<UICharInfo>>, get_characters, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::Generic::List<UILineInfo>>, get_lines, ());
    CIL_METHOD(public, void, GetVertices, (cilnat::Ref<System::Collections::Generic::List<UIVertex>> vertices));
    CIL_METHOD(public, void, GetCharacters, (cilnat::Ref<System::Collections::Generic::List<UICharInfo>> characters));
    CIL_METHOD(public, void, GetLines, (cilnat::Ref<System::Collections::Generic::List<UILineInfo>> lines));
    CIL_METHOD(public, int32_t, get_characterCount, ());
    CIL_METHOD(public, int32_t, get_lineCount, ());
    CIL_METHOD(public, int32_t, get_visibleCharacterCount, ()) { return get_characterCount() - 1; }
    CIL_PROPERTY(rectExtents, get_rectExtents, );
    CIL_PROPERTY(vertices, get_vertices, );
    CIL_PROPERTY(characters, get_characters, );
    CIL_PROPERTY(lines, get_lines, );
    CIL_PROPERTY(characterCount, get_characterCount, );
    CIL_PROPERTY(lineCount, get_lineCount, );
    CIL_PROPERTY(visibleCharacterCount, get_visibleCharacterCount, );

    // Null font: error 4 and false, no native call.
    CIL_METHOD(private, bool, Populate_Internal,
               (cilnat::Ref<System::String> str, cilnat::Ref<Font> font, Color color, int32_t fontSize, float scaleFactor,
                float lineSpacing, FontStyle style, bool richText, bool resizeTextForBestFit, int32_t resizeTextMinSize,
                int32_t resizeTextMaxSize, int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds,
                TextAnchor anchor, Vector2 extents, Vector2 pivot, bool generateOutOfBounds, bool alignByGeometry,
                int32_t& error));
    CIL_METHOD(private, bool, Populate_Internal_cpp,
               (cilnat::Ref<System::String> str, cilnat::Ref<Font> font, Color color, int32_t fontSize, float scaleFactor,
                float lineSpacing, FontStyle style, bool richText, bool resizeTextForBestFit, int32_t resizeTextMinSize,
                int32_t resizeTextMaxSize, int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds,
                TextAnchor anchor, float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds,
                bool alignByGeometry, uint32_t& error));

public:
    // m_LastSettings holds a font reference: both copies raise MarshalDirectiveException
    // "Cannot marshal field 'm_LastSettings' of type 'TextGenerator'.".
    struct Record
    {
        void* m_Ptr;
    };
    struct Marshal
    {
        [[noreturn]] static void ToNative(const TextGenerator&, Record&);
        [[noreturn]] static void FromNative(const Record&, TextGenerator&);
        static void Cleanup(Record&) {}
    };

private:
    CIL_METHOD(private, void, Init, ());
    CIL_METHOD(private, void, Dispose_cpp, ());
    CIL_METHOD(private, void, GetVerticesInternal, (cilnat::Ref<System::Object> vertices));
    CIL_METHOD(private, void, GetCharactersInternal, (cilnat::Ref<System::Object> characters));
    CIL_METHOD(private, void, GetLinesInternal, (cilnat::Ref<System::Object> lines));
};
} // namespace TolvaEngine
