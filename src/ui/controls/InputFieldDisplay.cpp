// What an input field shows: the label text (composition inserted, masked, cut to the visible
// range), the hint, the geometry queries over the generated text, the caret object with its
// caret or selection mesh, and the field's layout values.
#include <algorithm>
#include <string>

#include "api/display/Display.h"
#include "api/input/Input.h"
#include "api/platform/Screen.h"
#include "api/rendering/Texture.h"
#include "api/ui/Canvas.h"
#include "api/ui/CanvasRenderer.h"
#include "ui/controls/InputField.h"
#include "ui/events/EventSystem.h"
#include "ui/events/InputModuleBase.h"
#include "ui/layout/LayoutElement.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
// Suffix of the caret object's name, after the field's own.
constexpr const char* kCaretSuffix = " Input Caret";


// Clears a flag when the scope ends, also when a call out raised.
struct FlagScope
{
    // The flag belongs to the caller and must outlive the scope. Scopes on one flag must not nest,
    // since the inner one would clear it while the outer still runs.
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

// Gives a vertex helper's streams back when the scope ends.
struct StreamsScope
{
    Ref<VertexHelper> helper;
    ~StreamsScope() { helper->ReleaseStreams(); }
};

// Heights grow upwards, so a line's bottom lies below its top: topY -20 with height 18 gives -38.
float LineBottom(const UILineInfo& line) { return line.topY - float(line.height); }
} // namespace

// Gives null when there is no live event system or active input module; callers test the result
// with Alive before using it.
Ref<InputSource> InputField::CurrentSource()
{
    Ref<EventSystem> system = EventSystem::get_current();
    if (!Alive(system) || !Alive(system->get_activeModule()))
        return nullptr;
    return system->get_activeModule()->get_inputSource();
}

// Prefers the active module's source and falls back to the global input. A null string becomes the
// empty one, so callers can take Length() without a test.
Ref<System::String> InputField::CompositionText()
{
    Ref<InputSource> source = CurrentSource();
    Ref<System::String> composition = Alive(source) ? source->get_compositionString() : Input::get_compositionString();
    return composition.Get() != nullptr ? composition : System::String::Empty();
}

void InputField::SetHintShown(bool shown)
{
    if (Alive(m_HintGraphic))
        m_HintGraphic->set_enabled(shown);
}

// Only queues the field. The mesh is filled later, when Rebuild is called for the stage before
// rendering, so several calls in one frame need not each build it.
void InputField::MarkCaretDirty() { CanvasRebuildRegistry::RegisterForGraphicRebuild(Ref<IRebuildElement>(this)); }

// Derives the shown text from m_TextValue in a fixed order: insert the composition, mask, lay out
// the whole, move the view range to the focus position, cut. m_TextValue itself is not changed
// here.
void InputField::RefreshLabel()
{
    // RefreshLabel is also a vertices-dirty handler of the text view, so setting the text below
    // can call back into it. The flag ends that second call at once.
    if (!Alive(m_TextView) || !Alive(m_TextView->get_font()) || m_LabelUpdating)
        return;
    FlagScope updating(m_LabelUpdating);

    Ref<System::String> composition = CompositionText();
    Ref<System::String> full = m_TextValue;
    if (composition->Length() > 0)
    {
        // The raw m_AnchorPos is used because get_anchorPosition already adds the composition's
        // length. With "abcd", anchor 2 and composition "xy" the result is "abxycd", and the
        // reported position 4 lies just behind the inserted part.
        const int32_t split = std::clamp(m_AnchorPos, 0, Length(m_TextValue));
        full = System::Concat(System::Concat(m_TextValue->Substring(0, split), composition), m_TextValue->Substring(split));
    }
    Ref<System::String> shown = full;
    if (m_EntryMode == EntryMode::Masked)
    {
        // One mask character stands for each unit, composition included, so the length stays the
        // same and positions in the text remain valid for the masked string.
        const std::u16string masked(size_t(full->Length()), m_MaskChar);
        shown = System::String::NewUtf16(masked.data(), int32_t(masked.size()));
    }
    // Tested on the text with its composition, so the hint goes away as soon as a composition
    // starts, even while m_TextValue is still empty.
    SetHintShown(full->Length() == 0);
    if (!m_Focused)
    {
        // Without focus the range starts again from the beginning of the text; KeepCaretInView
        // then trims its end to what fits.
        m_ViewStart = 0;
        m_ViewEnd = Length(m_TextValue);
    }
    if (full->Length() > 0)
    {
        const Vector2 extents = m_TextView->get_rectTransform()->get_rect().get_size();
        TextGenerationSettings settings = m_TextView->BuildGenerationSettings(extents);
        // Characters outside the rectangle are needed too, because KeepCaretInView measures them
        // to decide how far to scroll.
        settings.generateOutOfBounds = true;
        if (m_EditGenerator.Get() == nullptr)
            m_EditGenerator = cilnat::NewObject<TextGenerator>();
        m_EditGenerator->PopulateAndLogErrors(shown, settings, get_gameObject());
        // Must follow the populate call, since it reads the lines and characters just generated,
        // and come before the cut, which uses the range it sets.
        KeepCaretInView(get_focusPosition());
        // The range may still describe a longer text, so both ends are clamped before the cut.
        // Range 3 to 8 of "HelloWorld" gives Substring(3, 5), which is "loWor".
        const int32_t start = std::clamp(m_ViewStart, 0, shown->Length());
        const int32_t end = std::clamp(std::min(m_ViewEnd, shown->Length()), start, shown->Length());
        shown = shown->Substring(start, end - start);
        ShowCaret();
    }
    // From here the text view's own generator counts from m_ViewStart, while m_EditGenerator
    // counts from the start of the whole text. Code that moves between the two must add or
    // subtract m_ViewStart.
    m_TextView->set_text(shown);
    MarkCaretDirty();
}

// Adjusts m_ViewStart and m_ViewEnd so that position p is in view and the rectangle is filled as
// far as possible. It works in whole lines for a multi-line field and in single characters
// otherwise. Sizes are the generator's own units, not divided by pixels per unit.
void InputField::KeepCaretInView(int32_t p)
{
    Ref<TextGenerator> g = m_EditGenerator;
    if (g.Get() == nullptr || g->get_lineCount() == 0)
        return;
    const Vector2 extents = g->get_rectExtents().get_size();
    auto lines = g->get_lines();
    const int32_t lineCount = lines->Count();
    if (get_isMultiLine())
    {
        const int32_t last = lineCount - 1;
        // The last line has no line after it, so its leading is not counted as needed space: topY
        // -40, height 20 and leading 4 give a bottom of -56 instead of -60.
        auto bottomOf = [&](int32_t i) {
            const UILineInfo& line = (*lines)[i];
            return i == last ? LineBottom(line) + line.leading : LineBottom(line);
        };
        const int32_t L = LineOf(p, g);
        if (p > m_ViewEnd)
        {
            m_ViewEnd = LineEndIndex(g, L);
            int32_t s = L;
            while (s > 0 && (*lines)[s - 1].topY - bottomOf(L) <= extents.y)
                --s;
            m_ViewStart = LineStartIndex(g, s);
            return;
        }
        if (p < m_ViewStart)
            m_ViewStart = LineStartIndex(g, L);
        // Snaps the range to whole lines: it grows downwards from the first shown line until the
        // next one no longer fits.
        int32_t s = LineOf(m_ViewStart, g);
        int32_t e = s;
        const float top = (*lines)[s].topY;
        float bottom = bottomOf(e);
        while (e < last)
        {
            bottom = bottomOf(e + 1);
            if (top - bottom > extents.y)
                break;
            ++e;
        }
        m_ViewEnd = LineEndIndex(g, e);
        // Fills room left at the top once the last line of the text is reached. If the loop above
        // stopped at a line that did not fit, bottom is that line's, and this condition fails at
        // once.
        while (s > 0 && (*lines)[s - 1].topY - bottom <= extents.y)
            --s;
        m_ViewStart = LineStartIndex(g, s);
        return;
    }

    auto characters = g->get_characters();
    const int32_t visible = g->get_visibleCharacterCount();
    // Gives 0 for an index outside the characters, so a position behind the last one can be
    // measured without reading past the list.
    auto widthOf = [&](int32_t i) { return i >= 0 && i < characters->Count() ? (*characters)[i].charWidth : 0.0f; };
    m_ViewEnd = std::min(m_ViewEnd, visible);
    float w = 0.0f;
    // With the caret at or past the right edge, the range is measured backwards from it. The equal
    // case applies only when text is hidden on the left, so erasing at the end brings hidden
    // characters back. With widths of 10, 35 of room and p = 5, characters 4, 3 and 2 fit and the
    // view starts at 2.
    if (p > m_ViewEnd || (p == m_ViewEnd && m_ViewStart > 0))
    {
        m_ViewEnd = p;
        int32_t i = p - 1;
        for (; i >= 0; --i)
        {
            if (w + widthOf(i) > extents.x)
                break;
            w += widthOf(i);
        }
        m_ViewStart = i + 1;
    }
    else
    {
        if (p < m_ViewStart)
            m_ViewStart = p;
        // The end is collapsed to the start and regrown below, because widths or the text may have
        // changed since the last call.
        m_ViewEnd = m_ViewStart;
    }
    // Goes on from the width already counted in w. From start 1 with widths of 10 and 35 of room
    // it takes three characters and ends at 4.
    while (m_ViewEnd < visible)
    {
        w += widthOf(m_ViewEnd);
        if (w > extents.x)
            break;
        ++m_ViewEnd;
    }
}

int32_t InputField::LineOf(int32_t charIndex, Ref<TextGenerator> generator)
{
    auto lines = generator->get_lines();
    const int32_t count = lines->Count();
    for (int32_t i = 0; i + 1 < count; ++i)
        if ((*lines)[i + 1].startCharIdx > charIndex)
            return i;
    return std::max(0, count - 1);
}

int32_t InputField::LineStartIndex(Ref<TextGenerator> generator, int32_t line)
{
    auto lines = generator->get_lines();
    if (lines->Count() == 0)
        return 0;
    return (*lines)[std::clamp(line, 0, lines->Count() - 1)].startCharIdx;
}

int32_t InputField::LineEndIndex(Ref<TextGenerator> generator, int32_t line)
{
    auto lines = generator->get_lines();
    line = std::max(line, 0);
    if (line + 1 < lines->Count())
        return (*lines)[line + 1].startCharIdx - 1;
    return generator->get_visibleCharacterCount();
}

// Returns -1 above the first line and the line count below the last one; CharIndexAt turns these
// into the start and end of the shown text.
int32_t InputField::LineAtHeight(Vector2 localPoint, Ref<TextGenerator> generator)
{
    if (!get_isMultiLine())
        return 0;
    const float y = localPoint.y * m_TextView->get_pixelsPerUnit();
    auto lines = generator->get_lines();
    float previousBottom = 0.0f;
    for (int32_t i = 0; i < lines->Count(); ++i)
    {
        const UILineInfo& line = (*lines)[i];
        // A point in the gap between two lines goes to the nearer one. With the previous bottom at
        // -20 and this top at -22 the border is -21, so -20.5 belongs to the line above and -21.5
        // to this one.
        if (y > line.topY)
            return y > line.topY - (line.topY - previousBottom) * 0.5f ? i - 1 : i;
        if (y > LineBottom(line))
            return i;
        previousBottom = LineBottom(line);
    }
    return lines->Count();
}

// The result is an index into the shown part of the text, so callers add m_ViewStart.
int32_t InputField::CharIndexAt(Vector2 localPoint)
{
    Ref<TextGenerator> g = m_TextView->get_generator();
    if (g->get_lineCount() == 0)
        return 0;
    const int32_t l = LineAtHeight(localPoint, g);
    if (l < 0)
        return 0;
    if (l >= g->get_lineCount())
        return g->get_visibleCharacterCount();
    const float ppu = m_TextView->get_pixelsPerUnit();
    auto characters = g->get_characters();
    const int32_t end = LineEndIndex(g, l);
    for (int32_t c = (*g->get_lines())[l].startCharIdx; c < end && c < g->get_visibleCharacterCount(); ++c)
    {
        const float x = (*characters)[c].cursorPos.x / ppu;
        const float width = (*characters)[c].charWidth / ppu;
        // Picks the caret place nearest to the point: before the character when the point is in
        // its left half, otherwise a later one. For x 10 and width 8, a point at 13 gives c and
        // one at 15 goes on.
        if (localPoint.x - x < x + width - localPoint.x)
            return c;
    }
    return end;
}

// Works on m_EditGenerator, so index and result count from the start of the whole text, not from
// the view.
int32_t InputField::CharAbove(int32_t index, bool toFirst)
{
    // A generator not made yet holds no characters.
    Ref<TextGenerator> g = m_EditGenerator;
    if (g.Get() == nullptr || index >= g->get_characterCount())
        return 0;
    if (g->get_lineCount() == 0)
        return toFirst ? 0 : index;
    const int32_t l = LineOf(index, g);
    // On the first line there is nothing above: toFirst moves to the start of the text, otherwise
    // the index stays.
    if (l <= 0)
        return toFirst ? 0 : index;
    auto lines = g->get_lines();
    auto characters = g->get_characters();
    const float x = (*characters)[index].cursorPos.x;
    const int32_t lineStart = (*lines)[l].startCharIdx;
    // Takes the first character of the line above that starts at or right of the current x. If
    // that line is shorter, the result is its last index.
    for (int32_t c = (*lines)[l - 1].startCharIdx; c < lineStart - 1; ++c)
        if ((*characters)[c].cursorPos.x >= x)
            return c;
    return lineStart - 1;
}

// The mirror of CharAbove: an index at or behind the visible characters, or a missing generator,
// gives the end of the text.
int32_t InputField::CharBelow(int32_t index, bool toLast)
{
    Ref<TextGenerator> g = m_EditGenerator;
    const int32_t length = Length(m_TextValue);
    if (g.Get() == nullptr || index >= g->get_visibleCharacterCount())
        return length;
    if (g->get_lineCount() == 0)
        return toLast ? length : index;
    const int32_t l = LineOf(index, g);
    if (l + 1 >= g->get_lineCount())
        return toLast ? length : index;
    auto characters = g->get_characters();
    const float x = (*characters)[index].cursorPos.x;
    const int32_t end = LineEndIndex(g, l + 1);
    for (int32_t c = (*g->get_lines())[l + 1].startCharIdx; c < end; ++c)
        if ((*characters)[c].cursorPos.x >= x)
            return c;
    return end;
}

// A position equal to m_ViewEnd counts as in view, since the caret can stand behind the last shown
// character.
bool InputField::SelectionInView()
{
    const int32_t a = get_anchorPosition(), f = get_focusPosition();
    return a >= m_ViewStart && a <= m_ViewEnd && f >= m_ViewStart && f <= m_ViewEnd;
}

void InputField::Rebuild(CanvasUpdateStage update)
{
    if (update == CanvasUpdateStage::LateBeforeRender)
        UpdateCaretGeometry();
}

void InputField::UpdateCaretGeometry()
{
    // The keyboard's own input line shows the text; no caret is drawn over the field then.
    if (!get_nativeInputHidden())
        return;
    if (m_CaretRenderer.Get() == nullptr && Alive(m_TextView))
    {
        Ref<GameObject> caret = cilnat::NewObject<GameObject>(System::Concat(get_gameObject()->get_name(), System::String::New(kCaretSuffix)));
        // The caret object is made at run time on first need, so it must not be written into a
        // saved scene.
        caret->set_hideFlags(HideFlags::DontSave);
        Ref<RectTransform> rect = caret->AddComponent<RectTransform>();
        Ref<CanvasRenderer> renderer = caret->AddComponent<CanvasRenderer>();
        Ref<LayoutElement> element = caret->AddComponent<LayoutElement>();
        // A caret object that could not be completed is not kept.
        if (!Alive(rect) || !Alive(renderer) || !Alive(element))
        {
            Object::DestroyImmediate(caret);
            return;
        }
        m_CaretTransform = rect;
        m_CaretTransform->SetParent(m_TextView->get_transform()->get_parent());
        // Siblings are drawn in order, so being first puts the caret and selection behind the
        // text.
        m_CaretTransform->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        m_CaretRenderer = renderer;
        // Keeps a layout group on the shared parent from giving the caret object a place of its
        // own.
        element->set_ignored(true);
        // Both calls return early without m_CaretRenderer or m_CaretTransform, so they must come
        // after those fields are set.
        RefreshCaretMaterial();
        MatchCaretTransform();
    }
    if (m_CaretRenderer.Get() == nullptr)
        return;
    // OnDisable destroys the mesh and clears the field, so it is made again here after the next
    // enable.
    if (m_CaretMesh.Get() == nullptr)
        m_CaretMesh = cilnat::NewObject<Mesh>();
    FillCaretMesh(m_CaretMesh);
    m_CaretRenderer->SetMesh(m_CaretMesh);
}

void InputField::RefreshCaretMaterial()
{
    if (!Alive(m_TextView) || !Alive(m_CaretRenderer))
        return;
    // Slot 0 must exist before a material is put into it.
    m_CaretRenderer->set_materialCount(std::max(1, m_CaretRenderer->get_materialCount()));
    // The material goes through the text view's own filter so that the caret is masked as the text
    // is. The white texture leaves the vertex colours unchanged.
    m_CaretRenderer->SetMaterial(m_TextView->FilterMaterial(Canvas::GetDefaultCanvasMaterial()), 0);
    m_CaretRenderer->SetTexture(Texture2D::get_whiteTexture());
}

void InputField::MatchCaretTransform()
{
    if (!Alive(m_TextView) || !Alive(m_CaretTransform))
        return;
    Ref<RectTransform> view = m_TextView->get_rectTransform();
    Ref<RectTransform> caret = m_CaretTransform;
    // The caret mesh is built in the text view's local space, so the two transforms must agree.
    // Values are written only when at least one differs.
    if (Vector3::op_Inequality(caret->get_localPosition(), view->get_localPosition()) ||
        Quaternion::op_Inequality(caret->get_localRotation(), view->get_localRotation()) ||
        Vector3::op_Inequality(caret->get_localScale(), view->get_localScale()) ||
        Vector2::op_Inequality(caret->get_anchorMin(), view->get_anchorMin()) ||
        Vector2::op_Inequality(caret->get_anchorMax(), view->get_anchorMax()) ||
        Vector2::op_Inequality(caret->get_anchoredPosition(), view->get_anchoredPosition()) ||
        Vector2::op_Inequality(caret->get_sizeDelta(), view->get_sizeDelta()) ||
        Vector2::op_Inequality(caret->get_pivot(), view->get_pivot()))
    {
        caret->set_localPosition(view->get_localPosition());
        caret->set_localRotation(view->get_localRotation());
        caret->set_localScale(view->get_localScale());
        caret->set_anchorMin(view->get_anchorMin());
        caret->set_anchorMax(view->get_anchorMax());
        caret->set_anchoredPosition(view->get_anchoredPosition());
        caret->set_sizeDelta(view->get_sizeDelta());
        caret->set_pivot(view->get_pivot());
    }
}

// Without focus nothing is added, and writing the empty streams removes a caret or selection drawn
// before.
void InputField::FillCaretMesh(Ref<Mesh> mesh)
{
    StreamsScope helper{cilnat::NewObject<VertexHelper>()};
    if (m_Focused)
    {
        const Vector2 offset = m_TextView->PixelAdjustPoint(Vector2(0.0f, 0.0f));
        if (get_anchorPosition() == get_focusPosition())
            BuildCaretQuad(helper.helper, offset);
        else
            BuildSelectionQuads(helper.helper, offset);
    }
    helper.helper->WriteToMesh(mesh);
}

void InputField::BuildCaretQuad(Ref<VertexHelper> vbo, Vector2 roundingOffset)
{
    if (!m_CaretShown)
        return;
    // The four vertices are made once and reused; only colour and position are set for each build.
    if (m_CaretQuad.Get() == nullptr)
    {
        m_CaretQuad = CaretQuad::New(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            UIVertex v = UIVertex::simpleVert();
            v.uv0 = Vector2(0.0f, 0.0f);
            (*m_CaretQuad)[i] = v;
        }
    }
    const float width = float(m_CaretThickness);
    // The text view holds only the shown part, so the position is made relative to m_ViewStart.
    const int32_t k = std::max(0, get_anchorPosition() - m_ViewStart);
    Ref<TextGenerator> g = m_TextView->get_generator();
    if (g.Get() == nullptr || g->get_lineCount() == 0)
        return;
    const float ppu = m_TextView->get_pixelsPerUnit();
    float x = k < g->get_characterCount() ? (*g->get_characters())[k].cursorPos.x : 0.0f;
    x /= ppu;
    // A caret behind the last fitting character is held at the right edge instead of being drawn
    // outside the view.
    const float right = m_TextView->get_rectTransform()->get_rect().get_xMax();
    if (x > right)
        x = right;
    const UILineInfo line = (*g->get_lines())[LineOf(k, g)];
    const float top = line.topY / ppu;
    const float height = float(line.height) / ppu;

    const Color32 tint = Color32::op_Implicit(get_caretTint());
    const Vector3 corners[4] = {Vector3(x, top - height, 0.0f), Vector3(x + width, top - height, 0.0f), Vector3(x + width, top, 0.0f),
                                Vector3(x, top, 0.0f)};
    const bool offset = Vector2::op_Inequality(roundingOffset, Vector2(0.0f, 0.0f));
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex& v = (*m_CaretQuad)[i];
        v.color = tint;
        v.position = corners[i];
        if (offset)
            v.position = Vector3(v.position.x + roundingOffset.x, v.position.y + roundingOffset.y, v.position.z);
    }
    vbo->AddQuad(m_CaretQuad);

    float screenHeight = float(Screen::get_height());
    Ref<Canvas> canvas = m_TextView->get_canvas();
    if (Alive(canvas))
    {
        // Display 0 keeps the screen height read above; another display within the list supplies
        // its own rendering height.
        const int32_t display = canvas->get_targetDisplay();
        Ref<cilnat::Array<Ref<Display>>> displays = Display::displayList.Get();
        if (display > 0 && displays.Get() != nullptr && display < displays->Length())
            screenHeight = float((*displays)[display]->get_renderingHeight());
    }
    // Without an input source there is nobody to place a composition window for.
    Ref<InputSource> source = CurrentSource();
    if (Alive(source))
        source->set_compositionCursorPos(Vector2(x, screenHeight - top));
}

// Draws one rectangle per line touched by the selection. With positions 2 and 8 and a first line
// ending at 5, characters 2 to 5 form one rectangle and 6 to 7 the next.
void InputField::BuildSelectionQuads(Ref<VertexHelper> vbo, Vector2 roundingOffset)
{
    const int32_t a = std::max(0, get_anchorPosition() - m_ViewStart);
    const int32_t b = std::max(0, get_focusPosition() - m_ViewStart);
    int32_t start = std::min(a, b);
    // The selection ends before its larger position, so the last character covered is one less.
    const int32_t last = std::max(a, b) - 1;
    Ref<TextGenerator> g = m_TextView->get_generator();
    if (g.Get() == nullptr || g->get_lineCount() == 0)
        return;
    const float ppu = m_TextView->get_pixelsPerUnit();
    const Rect rect = m_TextView->get_rectTransform()->get_rect();
    auto lines = g->get_lines();
    auto characters = g->get_characters();
    int32_t line = LineOf(start, g);
    int32_t lineEnd = LineEndIndex(g, line);

    UIVertex vertex = UIVertex::simpleVert();
    vertex.uv0 = Vector2(0.0f, 0.0f);
    vertex.color = Color32::op_Implicit(m_SelectionTint);
    for (int32_t c = start; c <= last && c < g->get_characterCount(); ++c)
    {
        if (c != lineEnd && c != last)
            continue;
        const UILineInfo& info = (*lines)[std::min(line, lines->Count() - 1)];
        const Vector2 p0((*characters)[start].cursorPos.x / ppu, info.topY / ppu);
        Vector2 p1(((*characters)[c].cursorPos.x + (*characters)[c].charWidth) / ppu, p0.y - float(info.height) / ppu);
        // A right edge outside the view, as a wrapping space or line break can give, is drawn up
        // to the view's border.
        if (p1.x > rect.get_xMax() || p1.x < rect.get_xMin())
            p1.x = rect.get_xMax();
        // Indices start at the vertices already present, so the rectangles of several lines can
        // share one mesh.
        const int32_t n = vbo->get_vertexCount();
        const Vector2 corners[4] = {Vector2(p0.x, p1.y), Vector2(p1.x, p1.y), Vector2(p1.x, p0.y), Vector2(p0.x, p0.y)};
        for (const Vector2& corner : corners)
        {
            vertex.position = Vector3(corner.x + roundingOffset.x, corner.y + roundingOffset.y, 0.0f);
            vbo->AddVertex(vertex);
        }
        vbo->AddTriangle(n, n + 1, n + 2);
        vbo->AddTriangle(n + 2, n + 3, n);
        start = c + 1;
        ++line;
        lineEnd = LineEndIndex(g, line);
    }
}

// Measures the whole m_TextValue, not the shown part, and converts the result from generator units
// to layout units.
float InputField::get_preferredWidth()
{
    if (!Alive(m_TextView))
        return 0.0f;
    return m_TextView->get_layoutGenerator()->MeasureWidth(m_TextValue, m_TextView->BuildGenerationSettings(Vector2(0.0f, 0.0f))) /
           m_TextView->get_pixelsPerUnit();
}

float InputField::get_preferredHeight()
{
    if (!Alive(m_TextView))
        return 0.0f;
    // The present width is passed so that wrapped lines count; the height therefore depends on the
    // width already set.
    const Vector2 extents(m_TextView->get_rectTransform()->get_rect().get_width(), 0.0f);
    return m_TextView->get_layoutGenerator()->MeasureHeight(m_TextValue, m_TextView->BuildGenerationSettings(extents)) /
           m_TextView->get_pixelsPerUnit();
}
} // namespace TolvaEngine::UI
