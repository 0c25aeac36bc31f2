/*
 * Plays the user's side of text entry: typing, the return key, the start of editing and toolbar
 * taps, each passed through the callback that its owner has set. The selection is kept within the
 * text, which lets Type replace it directly. The two keyboard functions write and read the same
 * four-number array.
 */
#include "apple/UITextInput.h"

#include <algorithm>

PropertyList KeyboardFrameUserInfo(const geom::Rect& endFrame)
{
    PropertyList frame = PropertyList::MakeArray({PropertyList::Real(endFrame.origin.x), PropertyList::Real(endFrame.origin.y),
                                                  PropertyList::Real(endFrame.size.width), PropertyList::Real(endFrame.size.height)});
    PropertyList info = PropertyList::MakeDictionary();
    info.Set("UIKeyboardFrameEndUserInfoKey", std::move(frame));
    return info;
}

bool KeyboardEndFrameFromUserInfo(const PropertyList& userInfo, geom::Rect& endFrame)
{
    // The array holds x, y, width and height in that order. On failure endFrame keeps its old
    // value.
    const PropertyList* frame = userInfo.Find("UIKeyboardFrameEndUserInfoKey");
    if (frame == nullptr || frame->AsArray().size() != 4)
        return false;
    const PropertyList::Array& v = frame->AsArray();
    endFrame = geom::Rect{{v[0].AsReal(), v[1].AsReal()}, {v[2].AsReal(), v[3].AsReal()}};
    return true;
}

void UITextInputView::SetText(std::u16string text)
{
    m_Text = std::move(text);
    m_Selection = TextRange{int64_t(m_Text.size()), 0};
}

void UITextInputView::SetSelectedRange(TextRange range)
{
    const int64_t size = int64_t(m_Text.size());
    // The location is clamped first so that the length limit cannot be negative. In a text of 5
    // units, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    range.location = std::clamp<int64_t>(range.location, 0, size);
    range.length = std::clamp<int64_t>(range.length, 0, size - range.location);
    m_Selection = range;
}

bool UITextInputView::Type(const std::u16string& text)
{
    if (!m_FirstResponder || (m_ShouldChange && !m_ShouldChange(m_Selection, text)))
        return false;
    // Typing "a" over {1, 3} in "hello" gives "hao" with the caret at 2. An empty text deletes the
    // selection.
    m_Text.replace(size_t(m_Selection.location), size_t(m_Selection.length), text);
    m_Selection = TextRange{m_Selection.location + int64_t(text.size()), 0};
    return true;
}

void UITextField::Return()
{
    if (IsFirstResponder() && shouldReturn)
        shouldReturn();
}

void UITextView::BeginEditing()
{
    if (!shouldBeginEditing || shouldBeginEditing())
        BecomeFirstResponder();
}

bool UIToolbar::Tap(Item::Kind kind)
{
    for (const Item& item : items)
        if (item.kind == kind && item.action)
        {
            // A copy: the action may rebuild the items.
            std::function<void()> action = item.action;
            action();
            return true;
        }
    return false;
}
