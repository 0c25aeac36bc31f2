/*
 * Declares the state and the calls of a text control that is driven through interfaces by input
 * events, canvas rebuilds and layout. Settings and the text value are serialized, while caret
 * positions, focus flags, coroutines and the caret mesh are runtime state. Text given to set_text
 * is cleaned, offered to the validator or filter and stored; then the caret positions are clamped,
 * the change is announced and the label is refreshed. Choosing a content kind overwrites the entry
 * mode, keyboard and filter, and changing one of those through its own setter turns the kind to
 * Custom.
 */
#pragma once
// TolvaEngine.UI.InputField: the text entry control. It edits one line or a block of text and
// shows it through a Text (its text view), with a separate caret object, made on demand, that
// draws the caret or the selection highlight. Where the platform has an on-screen keyboard the
// text is typed into the keyboard and copied back every late update; elsewhere key events are
// typed in place. Key events move the caret in both cases.
//
// The field's parts: InputField.cpp (fields, content kinds, character filters, the text
// setter), InputFieldDisplay.cpp (the label, the visible range, the caret and selection
// meshes, the layout values) and InputFieldEditing.cpp (focus, keys, the keyboard, pointer
// selection, blinking and the events).
#include "api/attributes/RuntimeField.h"
#include "api/events/PersistentEvent.h"
#include "api/imgui/Event.h"
#include "api/input/TouchScreenKeyboard.h"
#include "api/rendering/Mesh.h"
#include "api/text/TextGenerator.h"
#include "cilnat/System/Delegate.h"
#include "ui/controls/Selectable.h"
#include "ui/core/CanvasRebuildRegistry.h"
#include "ui/core/Text.h"
#include "ui/core/VertexHelper.h"
#include "ui/layout/LayoutInterfaces.h"

namespace TolvaEngine::UI
{
// A forward declaration is enough because the header names the type just inside Ref, as the result
// of CurrentSource.
class InputSource;

// A preset of entry mode, keyboard type, filter and (for most) line mode.
enum class ContentKind : int32_t
{
    // The numbers are both the row index into the preset table of ApplyContentKind and the value
    // that is serialized. Renumbering a kind would select another preset and change the meaning of
    // saved fields. Free sets plain entry without a filter and leaves the line mode as it is.
    Free = 0,
    // Differs from Free in the entry mode alone; it too leaves the line mode open.
    Corrected = 1,
    WholeNumber = 2,
    RealNumber = 3,
    LettersAndDigits = 4,
    PersonName = 5,
    MailAddress = 6,
    // Masks the entry but puts no filter on the characters; SecretDigits adds the digits filter
    // and another keyboard.
    Secret = 7,
    SecretDigits = 8,
    // Must stay beyond the last row of the preset table. Applying it then changes no setting, and
    // the field keeps whatever combination led to it. A new preset therefore has to take a number
    // below this one and bring a row with it.
    Custom = 9,
};

enum class EntryMode : int32_t
{
    // The values are serialized through m_EntryMode, so they must keep their numbers.
    Plain = 0,
    Autocorrecting = 1,
    // Chosen by the two secret kinds. It does not alter what set_text stores: m_TextValue holds
    // the real characters.
    Masked = 2,
};

enum class LineMode : int32_t
{
    // set_text drops line feeds and carriage returns in this mode, and the text view overflows
    // sideways instead of wrapping.
    OneLine = 0,
    // Several lines; return ends editing.
    ReturnSubmits = 1,
    // Several lines; return inserts a line break.
    ReturnBreaks = 2,
};

enum class CharFilter : int32_t
{
    // With this value and no CharValidator, set_text stores the cleaned text without looking at
    // single characters again.
    NoFilter = 0,
    // Accepts ASCII digits and, under conditions on the index and the selection, a minus.
    Digits = 1,
    // The same rules as Digits plus a single dot; both values share one branch of FilterChar.
    DigitsAndPoint = 2,
    // ASCII letters and digits, so an accented letter is refused.
    LettersAndDigits = 3,
    // Uses the character classes of System::Char, so letters outside ASCII pass. It may return a
    // different character from the one offered, since it also corrects the case.
    PersonName = 4,
    // Checks characters and a few neighbours, not whether the whole text forms an address: "@"
    // alone is accepted.
    MailAddress = 5,
};

// The answer of HandleKey to a key event, passed on unchanged by ProcessKeyEvent.
enum class KeyResult : int32_t
{
    KeepEditing = 0,
    EndEditing = 1,
};

// The setters share a pattern: PropertySetter stores the value and its result decides whether the
// dependent work runs, such as a caret redraw, a label refresh or a change of content kind. Code
// that writes a field directly skips that work and has to do it itself, as ApplyContentKind does
// with its closing call to ApplyLineWrapping.
class InputField : public Selectable,
                   public IUpdateSelectedReceiver,
                   public IBeginDragReceiver,
                   public IDragReceiver,
                   public IEndDragReceiver,
                   public IPointerClickReceiver,
                   public ISubmitReceiver,
                   public IRebuildElement,
                   public ILayoutSource
{
    // Repeats the base class and the interfaces in the order of the base clause above; the two
    // lists have to be kept in step.
    CIL_CLASS(InputField, Selectable, IUpdateSelectedReceiver, IBeginDragReceiver, IDragReceiver, IEndDragReceiver,
              IPointerClickReceiver, ISubmitReceiver, IRebuildElement, ILayoutSource)
public:
    // A class of its own rather than the bare template, so the serialized field and the property
    // have a named event type. Its one argument is a string.
    class TextChangedEvent : public Events::PersistentEvent1<cilnat::Ref<System::String>>
    {
        CIL_CLASS(TextChangedEvent, Events::PersistentEvent1<cilnat::Ref<System::String>>)
    public:
        TextChangedEvent() {}
    };
    // Separate from TextChangedEvent despite the same argument, so a handler list for one cannot
    // be assigned to the other by mistake.
    class EditEndedEvent : public Events::PersistentEvent1<cilnat::Ref<System::String>>
    {
        CIL_CLASS(EditEndedEvent, Events::PersistentEvent1<cilnat::Ref<System::String>>)
    public:
        EditEndedEvent() {}
    };
    // (text so far, insertion index, character) -> the character to insert, 0 to refuse it.
    class CharValidator : public cilnat::TypedDelegate<CharValidator, char16_t, cilnat::Ref<System::String>, int32_t, char16_t>
    {
        // During set_text the first argument is the text accepted so far and the index is its
        // length. Assigning "abc" with nothing refused gives the calls ("", 0, a), ("a", 1, b) and
        // ("ab", 2, c). The returned character may differ from the one offered.
        CIL_NAMED_DELEGATE(CharValidator, char16_t, cilnat::Ref<System::String>, int32_t, char16_t)
    };
    using CharArray = cilnat::Array<char16_t>;
    using CaretQuad = cilnat::Array<UIVertex>;

    // One array shared by all fields, filled by the class constructor with space, dot, comma,
    // semicolon, tab and line feed. Changing an element would affect every field at once.
    CIL_STATIC_FIELD(private, cilnat::Ref<CharArray>, s_WordSeparators);

    // The FormerlySerializedAs attributes here and below let data saved under the quoted names
    // load into the field. Removing one would leave such data unread.
    CIL_FIELD(private, cilnat::Ref<Text>, m_TextView, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("text")>);
    CIL_FIELD(private, cilnat::Ref<Graphic>, m_HintGraphic, TolvaEngine::SerializeField);
    // Free, Plain and NoFilter agree with the Free row of the preset table, so a new field is
    // consistent without applying a preset. Changing one of these defaults alone would break that
    // match.
    CIL_FIELD(private, ContentKind, m_ContentKind, TolvaEngine::SerializeField) = ContentKind::Free;
    CIL_FIELD(private, EntryMode, m_EntryMode, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("inputType")>) = EntryMode::Plain;
    CIL_FIELD(private, char16_t, m_MaskChar, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("asteriskChar")>) = u'*';
    // A plain number rather than an enum; the presets store values from 0 to 7 here.
    CIL_FIELD(private, int32_t, m_KeyboardLayout, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("keyboardType")>);
    CIL_FIELD(private, LineMode, m_LineMode, TolvaEngine::SerializeField) = LineMode::OneLine;
    CIL_FIELD(private, bool, m_HideNativeInput, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("hideMobileInput")>);
    // Consulted when no CharValidator is set. It is written both by its own setter, which turns
    // the kind to Custom, and by the presets, which do not.
    CIL_FIELD(private, CharFilter, m_CharFilter, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("validation")>) =
        CharFilter::NoFilter;
    // 0 means no limit. The setter keeps negatives out, and set_text tests for a value above 0, so
    // a negative one loaded from saved data also acts as no limit.
    CIL_FIELD(private, int32_t, m_MaxLength, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("characterLimit")>);
    // Three former names are listed, so data saved under any of them reaches this field.
    CIL_FIELD(private, cilnat::Ref<EditEndedEvent>, m_EditEnded, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("onSubmit")>,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_OnSubmit")>,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_EndEdit")>);
    CIL_FIELD(private, cilnat::Ref<TextChangedEvent>, m_TextChanged, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("onValueChange")>,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_OnValueChange")>);
    // When set, it replaces the built-in filter instead of adding to it: a digits field with a
    // validator accepts whatever the validator returns.
    CIL_FIELD(private, cilnat::Ref<CharValidator>, m_CharValidator, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("onValidateInput")>);
    // The three channels are 50/255, a dark grey at full opacity. It shows when m_UseCaretTint is
    // set or when there is no text view to take a colour from.
    CIL_FIELD(private, Color, m_CaretTint, TolvaEngine::SerializeField) = Color(0.19607843f, 0.19607843f, 0.19607843f, 1.0f);
    CIL_FIELD(private, bool, m_UseCaretTint, TolvaEngine::SerializeField);
    // The channels are 168, 206 and 255 out of 255, with an alpha of 192/255, about three
    // quarters.
    CIL_FIELD(private, Color, m_SelectionTint, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("selectionColor")>) =
        Color(0.65882355f, 0.80784315f, 1.0f, 0.7529412f);
    // Starts as the empty string rather than null, and set_text relies on a string being here when
    // it reads the length. While a validator runs, it holds just the part accepted so far, and
    // get_text returns that part.
    CIL_FIELD(private, cilnat::Ref<System::String>, m_TextValue, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("mValue")>);
    CIL_FIELD(private, float, m_BlinkRate, TolvaEngine::SerializeField) = 0.85f;
    CIL_FIELD(private, int32_t, m_CaretThickness, TolvaEngine::SerializeField) = 1;
    CIL_FIELD(private, bool, m_IsReadOnly, TolvaEngine::SerializeField);

    // Null while there is no keyboard object. When it is set, set_text copies the stored text into
    // it, so the keyboard shows the filtered result and not the text as it was assigned.
    CIL_RUNTIME_FIELD(protected, cilnat::Ref<TouchScreenKeyboard>, m_ScreenKeyboard);
    // The end of the selection that stays put while m_FocusPos moves; equal values mean a bare
    // caret. These are raw indices into m_TextValue, whereas the public getters add the length of
    // the composition text.
    CIL_RUNTIME_FIELD(protected, int32_t, m_AnchorPos);
    // May lie before the anchor when selecting backwards, so code that needs the lower end has to
    // compare the two. Anchor 5 and focus 2 select the characters at 2, 3 and 4.
    CIL_RUNTIME_FIELD(protected, int32_t, m_FocusPos);
    CIL_RUNTIME_FIELD(protected, cilnat::Ref<RectTransform>, m_CaretTransform);
    CIL_RUNTIME_FIELD(protected, cilnat::Ref<CaretQuad>, m_CaretQuad);
    CIL_RUNTIME_FIELD(protected, cilnat::Ref<TextGenerator>, m_EditGenerator);
    CIL_RUNTIME_FIELD(protected, cilnat::Ref<CanvasRenderer>, m_CaretRenderer);
    CIL_RUNTIME_FIELD(private, bool, m_LabelUpdating);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Mesh>, m_CaretMesh);
    // Read by set_blinkRate, which restarts the blinking for a focused field and otherwise just
    // stores the rate.
    CIL_RUNTIME_FIELD(private, bool, m_Focused);
    // Marks an activation that was asked for but not yet carried out; LateUpdate deals with it
    // before it polls the keyboard.
    CIL_RUNTIME_FIELD(private, bool, m_ActivatePending);
    CIL_RUNTIME_FIELD(private, bool, m_Dragging);
    CIL_RUNTIME_FIELD(private, bool, m_DragOutside);
    CIL_RUNTIME_FIELD(protected, bool, m_CaretShown);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Coroutine>, m_BlinkRoutine);
    CIL_RUNTIME_FIELD(private, float, m_BlinkStart);
    CIL_RUNTIME_FIELD(protected, int32_t, m_ViewStart);
    CIL_RUNTIME_FIELD(protected, int32_t, m_ViewEnd);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Coroutine>, m_DragRoutine);
    // Set to the empty string by the constructor, so it can be used before a first edit has begun.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<System::String>, m_TextBeforeEdit);
    CIL_RUNTIME_FIELD(private, bool, m_Cancelled);
    CIL_RUNTIME_FIELD(private, bool, m_FocusLookShown);
    // Created by the constructor when the event queue is bound, and otherwise left unset there.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Event>, m_EventBuffer);

public:
    InputField();
    // Runs once for the class, not for each field, and fills s_WordSeparators.
    CIL_CLASS_CONSTRUCTOR();

    // ---- data model (InputField.cpp) ----
    CIL_METHOD(public, cilnat::Ref<System::String>, get_text, ()) { return m_TextValue; }
    // The new text and the clamped caret positions are in place before the change is announced, so
    // code reached from there reads the final value. The label is refreshed after that. If the
    // validator destroys the field, neither step happens.
    CIL_METHOD(public, void, set_text, (cilnat::Ref<System::String> value));
    CIL_METHOD(public, bool, get_isFocused, ()) { return m_Focused; }
    CIL_METHOD(public, float, get_blinkRate, ()) { return m_BlinkRate; }
    CIL_METHOD(public, void, set_blinkRate, (float value));
    CIL_METHOD(public, int32_t, get_caretThickness, ()) { return m_CaretThickness; }
    CIL_METHOD(public, void, set_caretThickness, (int32_t value));
    CIL_METHOD(public, cilnat::Ref<Text>, get_textView, ()) { return m_TextView; }
    CIL_METHOD(public, void, set_textView, (cilnat::Ref<Text> value));
    CIL_METHOD(public, cilnat::Ref<Graphic>, get_hint, ()) { return m_HintGraphic; }
    CIL_METHOD(public, void, set_hint, (cilnat::Ref<Graphic> value));
    // Not the plain counterpart of the setter. With useCaretTint off and a white text view,
    // setting red stores red, but this still returns white.
    CIL_METHOD(public, Color, get_caretTint, ());
    // The colour is kept even while useCaretTint is off and comes into effect once the flag is
    // switched on.
    CIL_METHOD(public, void, set_caretTint, (Color value));
    CIL_METHOD(public, bool, get_useCaretTint, ()) { return m_UseCaretTint; }
    CIL_METHOD(public, void, set_useCaretTint, (bool value));
    CIL_METHOD(public, Color, get_selectionTint, ()) { return m_SelectionTint; }
    CIL_METHOD(public, void, set_selectionTint, (Color value));
    CIL_METHOD(public, cilnat::Ref<EditEndedEvent>, get_editEnded, ()) { return m_EditEnded; }
    CIL_METHOD(public, void, set_editEnded, (cilnat::Ref<EditEndedEvent> value));
    CIL_METHOD(public, cilnat::Ref<TextChangedEvent>, get_textChanged, ()) { return m_TextChanged; }
    CIL_METHOD(public, void, set_textChanged, (cilnat::Ref<TextChangedEvent> value));
    CIL_METHOD(public, cilnat::Ref<CharValidator>, get_charValidator, ()) { return m_CharValidator; }
    CIL_METHOD(public, void, set_charValidator, (cilnat::Ref<CharValidator> value));
    CIL_METHOD(public, int32_t, get_maxLength, ()) { return m_MaxLength; }
    CIL_METHOD(public, void, set_maxLength, (int32_t value));
    CIL_METHOD(public, ContentKind, get_contentKind, ()) { return m_ContentKind; }
    // Overwrites the entry mode, the keyboard and the filter, so individual settings should be
    // made after the kind. Making them turns the kind to Custom but keeps the rest of the preset.
    CIL_METHOD(public, void, set_contentKind, (ContentKind value));
    CIL_METHOD(public, LineMode, get_lineMode, ()) { return m_LineMode; }
    // Moves the field to Custom unless the kind is Free or Corrected, whose presets do not fix a
    // line mode.
    CIL_METHOD(public, void, set_lineMode, (LineMode value));
    CIL_METHOD(public, EntryMode, get_entryMode, ()) { return m_EntryMode; }
    CIL_METHOD(public, void, set_entryMode, (EntryMode value));
    CIL_METHOD(public, int32_t, get_keyboardLayout, ()) { return m_KeyboardLayout; }
    CIL_METHOD(public, void, set_keyboardLayout, (int32_t value));
    CIL_METHOD(public, CharFilter, get_charFilter, ()) { return m_CharFilter; }
    CIL_METHOD(public, void, set_charFilter, (CharFilter value));
    CIL_METHOD(public, bool, get_isReadOnly, ()) { return m_IsReadOnly; }
    // Stores the flag and nothing more: there is no redraw and the content kind stays as it is.
    CIL_METHOD(public, void, set_isReadOnly, (bool value)) { m_IsReadOnly = value; }
    // Both return modes count, so a field where return submits still keeps line breaks in text
    // assigned by set_text and still wraps its view.
    CIL_METHOD(public, bool, get_isMultiLine, ()) { return m_LineMode == LineMode::ReturnSubmits || m_LineMode == LineMode::ReturnBreaks; }
    CIL_METHOD(public, char16_t, get_maskChar, ()) { return m_MaskChar; }
    CIL_METHOD(public, void, set_maskChar, (char16_t value));
    CIL_METHOD(public, bool, get_hideNativeInput, ()) { return m_HideNativeInput; }
    CIL_METHOD(public, void, set_hideNativeInput, (bool value));
    CIL_METHOD(public, bool, get_wasCancelled, ()) { return m_Cancelled; }
    // m_HideNativeInput where the platform's keyboard can hide its own input line, else true.
    CIL_METHOD(public, bool, get_nativeInputHidden, ());
    CIL_METHOD(public, bool, get_activatesOnSelect, ());
    CIL_PROPERTY(text, get_text, set_text);
    // The empty last argument leaves the property without a setter, as for the other read-only
    // properties below.
    CIL_PROPERTY(isFocused, get_isFocused, );
    CIL_PROPERTY(blinkRate, get_blinkRate, set_blinkRate);
    CIL_PROPERTY(caretThickness, get_caretThickness, set_caretThickness);
    CIL_PROPERTY(textView, get_textView, set_textView);
    CIL_PROPERTY(hint, get_hint, set_hint);
    CIL_PROPERTY(caretTint, get_caretTint, set_caretTint);
    CIL_PROPERTY(useCaretTint, get_useCaretTint, set_useCaretTint);
    CIL_PROPERTY(selectionTint, get_selectionTint, set_selectionTint);
    CIL_PROPERTY(editEnded, get_editEnded, set_editEnded);
    CIL_PROPERTY(textChanged, get_textChanged, set_textChanged);
    CIL_PROPERTY(charValidator, get_charValidator, set_charValidator);
    CIL_PROPERTY(maxLength, get_maxLength, set_maxLength);
    CIL_PROPERTY(contentKind, get_contentKind, set_contentKind);
    CIL_PROPERTY(lineMode, get_lineMode, set_lineMode);
    CIL_PROPERTY(entryMode, get_entryMode, set_entryMode);
    CIL_PROPERTY(keyboardLayout, get_keyboardLayout, set_keyboardLayout);
    CIL_PROPERTY(charFilter, get_charFilter, set_charFilter);
    CIL_PROPERTY(isReadOnly, get_isReadOnly, set_isReadOnly);
    CIL_PROPERTY(isMultiLine, get_isMultiLine, );
    CIL_PROPERTY(maskChar, get_maskChar, set_maskChar);
    CIL_PROPERTY(hideNativeInput, get_hideNativeInput, set_hideNativeInput);
    CIL_PROPERTY(wasCancelled, get_wasCancelled, );
    CIL_PROPERTY(nativeInputHidden, get_nativeInputHidden, );
    CIL_PROPERTY(activatesOnSelect, get_activatesOnSelect, );

    // Virtual, so a derived class can supply its own rules. ValidateChar reaches it just when no
    // CharValidator is set and m_CharFilter is not NoFilter; an override needs some filter value
    // chosen to be called from there. It returns the character to insert or 0 to refuse.
    CIL_VIRTUAL_METHOD(protected, char16_t, FilterChar, (cilnat::Ref<System::String> text, int32_t index, char16_t ch));
    // Ends by updating the wrapping in every case, since a preset may have changed the line mode
    // by writing the field directly.
    CIL_METHOD(protected, void, ApplyContentKind, ());
    // Does nothing without a live text view, so set_textView has to call it again once a view is
    // assigned.
    CIL_METHOD(protected, void, ApplyLineWrapping, ());
    // To be called after the new value is stored; the switch to Custom leaves the settings as it
    // finds them.
    CIL_METHOD(protected, void, MarkCustom, ());
    // The caller passes the kinds that leave the changed setting open, and those are kept. It
    // takes an initializer list, a plain C++ type, and is declared without the method macro.
    void MarkCustomUnless(std::initializer_list<ContentKind> kinds);

    // ---- display (InputFieldDisplay.cpp) ----
    CIL_METHOD(public, void, RefreshLabel, ());
    // The same as RefreshLabel under a second public name, with no extra work of its own.
    CIL_METHOD(public, void, ForceLabelUpdate, ()) { RefreshLabel(); }
    CIL_METHOD(protected, void, MarkCaretDirty, ());
    CIL_METHOD(protected, void, KeepCaretInView, (int32_t position));
    CIL_STATIC_METHOD(protected, int32_t, LineOf, (int32_t charIndex, cilnat::Ref<TextGenerator> generator));
    CIL_STATIC_METHOD(protected, int32_t, LineStartIndex, (cilnat::Ref<TextGenerator> generator, int32_t line));
    CIL_STATIC_METHOD(protected, int32_t, LineEndIndex, (cilnat::Ref<TextGenerator> generator, int32_t line));
    CIL_METHOD(protected, int32_t, CharIndexAt, (Vector2 localPoint));
    CIL_METHOD(protected, int32_t, LineAtHeight, (Vector2 localPoint, cilnat::Ref<TextGenerator> generator));
    CIL_METHOD(protected, int32_t, CharAbove, (int32_t index, bool toFirst));
    CIL_METHOD(protected, int32_t, CharBelow, (int32_t index, bool toLast));
    CIL_METHOD(protected, bool, SelectionInView, ());
    CIL_METHOD(protected, void, UpdateCaretGeometry, ());
    CIL_METHOD(protected, void, MatchCaretTransform, ());
    CIL_METHOD(protected, void, FillCaretMesh, (cilnat::Ref<Mesh> mesh));
    CIL_METHOD(protected, void, BuildCaretQuad, (cilnat::Ref<VertexHelper> vbo, Vector2 roundingOffset));
    CIL_METHOD(protected, void, BuildSelectionQuads, (cilnat::Ref<VertexHelper> vbo, Vector2 roundingOffset));
    CIL_METHOD(protected, void, RefreshCaretMaterial, ());

    CIL_OVERRIDE_METHOD(public, void, Rebuild, (CanvasUpdateStage update));
    // Forwards to the component's accessor, so callers that hold the field as an interface get the
    // same transform as those that hold it as a component.
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Transform>, get_transform, ()) { return Component::get_transform(); }
    CIL_OVERRIDE_METHOD(public, void, OnLayoutRebuildDone, ()) {}
    // Both completion callbacks are empty because the field keeps nothing that must be released or
    // reset once a rebuild has finished.
    CIL_OVERRIDE_METHOD(public, void, OnGraphicRebuildDone, ()) {}
    CIL_OVERRIDE_METHOD(public, bool, WasDestroyed, ()) { return IsDestroyed(); }

    // Nothing is gathered ahead of time; a layout pass gets its sizes from the getters that
    // follow.
    CIL_OVERRIDE_METHOD(public, void, ComputeHorizontalInput, ()) {}
    CIL_OVERRIDE_METHOD(public, void, ComputeVerticalInput, ()) {}
    CIL_OVERRIDE_METHOD(public, float, get_minWidth, ()) { return 0.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_preferredWidth, ());
    CIL_OVERRIDE_METHOD(public, float, get_flexibleWidth, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_minHeight, ()) { return 0.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_preferredHeight, ());
    CIL_OVERRIDE_METHOD(public, float, get_flexibleHeight, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, int32_t, get_priority, ()) { return 1; }

    // ---- editing (InputFieldEditing.cpp) ----
    // Raw positions plus the composition text's length.
    CIL_METHOD(public, int32_t, get_anchorPosition, ());
    CIL_METHOD(public, void, set_anchorPosition, (int32_t value));
    CIL_METHOD(public, int32_t, get_focusPosition, ());
    CIL_METHOD(public, void, set_focusPosition, (int32_t value));
    // With a selection this is its moving end, which may be the higher or the lower of the two
    // positions.
    CIL_METHOD(public, int32_t, get_cursorPosition, ()) { return get_focusPosition(); }
    CIL_METHOD(public, void, set_cursorPosition, (int32_t value));
    CIL_METHOD(public, cilnat::Ref<System::String>, get_SelectedText, ());
    // Static, because the clipboard is shared and does not belong to one field.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, get_clipboardText, ());
    CIL_STATIC_METHOD(public, void, set_clipboardText, (cilnat::Ref<System::String> value));
    CIL_PROPERTY(anchorPosition, get_anchorPosition, set_anchorPosition);
    CIL_PROPERTY(focusPosition, get_focusPosition, set_focusPosition);
    CIL_PROPERTY(cursorPosition, get_cursorPosition, set_cursorPosition);
    CIL_PROPERTY(SelectedText, get_SelectedText, );
    CIL_PROPERTY(clipboardText, get_clipboardText, set_clipboardText);

    CIL_METHOD(public, void, Activate, ());
    CIL_METHOD(protected, void, ActivateNow, ());
    CIL_METHOD(public, void, Deactivate, ());
    CIL_METHOD(protected, void, LateUpdate, ());
    CIL_OVERRIDE_METHOD(public, void, HandlePointerClick, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleSubmit, (cilnat::Ref<BaseEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleUpdateSelected, (cilnat::Ref<BaseEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleBeginDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleEndDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandlePointerDown, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleSelect, (cilnat::Ref<BaseEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleDeselect, (cilnat::Ref<BaseEventInfo> eventInfo));

    CIL_METHOD(protected, KeyResult, HandleKey, (cilnat::Ref<Event> evt));
    // A public way to the protected HandleKey, adding no checks or state changes of its own.
    CIL_METHOD(public, KeyResult, ProcessKeyEvent, (cilnat::Ref<Event> evt)) { return HandleKey(evt); }
    // Virtual like TypeChar, so a derived class can step in for a whole string as well as for
    // single characters.
    CIL_VIRTUAL_METHOD(protected, void, TypeText, (cilnat::Ref<System::String> input));
    CIL_VIRTUAL_METHOD(protected, void, TypeChar, (char16_t ch));
    CIL_METHOD(protected, void, InsertChar, (char16_t ch));
    CIL_METHOD(protected, void, DeleteSelection, ());
    CIL_METHOD(protected, void, EraseBack, ());
    CIL_METHOD(protected, void, EraseForward, ());
    CIL_METHOD(protected, void, SelectEverything, ());
    CIL_METHOD(public, void, JumpToStart, (bool shift));
    CIL_METHOD(public, void, JumpToEnd, (bool shift));
    CIL_METHOD(protected, void, StepLeft, (bool shift, bool word));
    CIL_METHOD(protected, void, StepRight, (bool shift, bool word));
    // A separate overload supplies true for toFirst instead of a default argument, so both
    // signatures exist as methods of the class.
    CIL_METHOD(protected, void, StepUp, (bool shift)) { StepUp(shift, true); }
    CIL_METHOD(protected, void, StepUp, (bool shift, bool toFirst));
    // Pairs with the short StepUp: toLast is true unless the caller uses the longer form.
    CIL_METHOD(protected, void, StepDown, (bool shift)) { StepDown(shift, true); }
    CIL_METHOD(protected, void, StepDown, (bool shift, bool toLast));
    CIL_METHOD(protected, int32_t, NextWordStart, ());
    CIL_METHOD(protected, int32_t, PrevWordStart, ());
    CIL_METHOD(protected, void, SyncCaretFromKeyboard, ());
    // The keyboard's text as the field's value: line breaks unified, each character validated,
    // cut to the limit; a line break in a submitting field ends it there and sets submitted.
    cilnat::Ref<System::String> RebuildFromKeyboard(cilnat::Ref<System::String> typed, bool& submitted);
    CIL_METHOD(protected, bool, CanDrag, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_METHOD(protected, void, ShowCaret, ());
    CIL_METHOD(protected, void, StartBlinking, ());
    CIL_METHOD(protected, void, NotifyTextChanged, ());
    CIL_METHOD(protected, void, NotifyEditEnded, ());
    // Static, so the field arrives as an explicit reference. The loop has no this and must go
    // through that argument for its state.
    static cilnat::Ref<System::Collections::IEnumerator> BlinkLoop(cilnat::Ref<InputField> field);
    // Also takes the pointer event, since it scrolls for a particular drag and needs that drag's
    // data as it runs.
    static cilnat::Ref<System::Collections::IEnumerator> DragScrollLoop(cilnat::Ref<InputField> field, cilnat::Ref<PointerEventInfo> eventInfo);

public:
    // The key-event pop of the immediate-mode GUI, bound once for the class when its native is
    // registered; unbound, a focused field pops nothing. Tests rebind it with their resolver.
    static void BindEventQueue(void* (*resolveNative)(const char* name));

protected:
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    CIL_OVERRIDE_METHOD(protected, void, ApplyStateTransition, (InteractionState state, bool instant));

private:
    // More than a null test: the conversion is also false for an object that was destroyed while
    // references to it remain. set_text depends on this after it has called a validator.
    static bool Alive(const cilnat::Ref<Object>& object) { return Object::op_Implicit(object); }
    // Treats null as length 0, so callers need no test of their own.
    static int32_t Length(const cilnat::Ref<System::String>& s) { return s.Get() != nullptr ? s->Length() : 0; }
    // The composition text of the current input source (the engine's when there is none).
    cilnat::Ref<System::String> CompositionText();
    // The active input module's source; null without an event system or an active module.
    cilnat::Ref<InputSource> CurrentSource();
    int32_t ClampToText(int32_t position);
    // The validator when set, else the filter unless there is none; 0 refuses the character.
    char16_t ValidateChar(const cilnat::Ref<System::String>& text, int32_t index, char16_t ch);
    // Tells set_text whether characters must be offered one by one. A new source of validation has
    // to be added both here and in ValidateChar, or set_text would bypass it.
    bool HasValidator();
    // Paired with RemoveViewHandlers around a change of m_TextView: removal runs against the old
    // view, adding against the new one.
    void AddViewHandlers();
    void RemoveViewHandlers();
    // Characters are typed into the field itself: the device has no on-screen keyboard.
    bool IsInPlaceEditing();
    // LateUpdate's keyboard part, after a pending activation was handled.
    void PollKeyboard();
    bool IsValidChar(char16_t ch);
    void SetHintShown(bool shown);
    // Asked by the constructor, so the binding has to be made before a field is built for that
    // field to receive its event buffer there.
    static bool EventQueueBound();
};
} // namespace TolvaEngine::UI
