#pragma once
// TolvaEngine.UI.Dropdown: a selectable that shows its selected option's caption and, clicked or
// submitted, opens a list of every option cloned from a hidden template. The list draws on a
// canvas of its own above the rest of the UI, over a transparent blocker that covers the host
// canvas and closes it when clicked; a chosen row sets the selection and closes the list. The
// list fades in and out over 0.15 seconds of real time.
#include "api/attributes/RuntimeField.h"
#include "api/events/PersistentEvent.h"
#include "api/rendering/Sprite.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "ui/controls/Selectable.h"
#include "ui/controls/Toggle.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"
#include "ui/core/Tweens.h"

namespace TolvaEngine::UI
{
class DropdownOption : public System::Object
{
    CIL_CLASS(DropdownOption, System::Object)
public:
    CIL_FIELD(private, cilnat::Ref<System::String>, m_OptionText, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<Sprite>, m_OptionImage, TolvaEngine::SerializeField);

public:
    DropdownOption() {}
    CIL_CONSTRUCTOR(public, explicit DropdownOption, (cilnat::Ref<System::String> text)) : m_OptionText(text) {}
    CIL_CONSTRUCTOR(public, explicit DropdownOption, (cilnat::Ref<Sprite> image)) : m_OptionImage(image) {}
    CIL_CONSTRUCTOR(public, DropdownOption, (cilnat::Ref<System::String> text, cilnat::Ref<Sprite> image))
        : m_OptionText(text), m_OptionImage(image)
    {
    }

    CIL_METHOD(public, cilnat::Ref<System::String>, get_text, ()) { return m_OptionText; }
    CIL_METHOD(public, void, set_text, (cilnat::Ref<System::String> value)) { m_OptionText = value; }
    CIL_METHOD(public, cilnat::Ref<Sprite>, get_image, ()) { return m_OptionImage; }
    CIL_METHOD(public, void, set_image, (cilnat::Ref<Sprite> value)) { m_OptionImage = value; }
    CIL_PROPERTY(text, get_text, set_text);
    CIL_PROPERTY(image, get_image, set_image);
};

class DropdownOptionList : public System::Object
{
    CIL_CLASS(DropdownOptionList, System::Object)
public:
    using Options = System::Collections::Generic::List<cilnat::Ref<DropdownOption>>;

    CIL_FIELD(private, cilnat::Ref<Options>, m_Entries, TolvaEngine::SerializeField);

public:
    DropdownOptionList() : m_Entries(Options::New()) {}

    CIL_METHOD(public, cilnat::Ref<Options>, get_options, ()) { return m_Entries; }
    CIL_METHOD(public, void, set_options, (cilnat::Ref<Options> value)) { m_Entries = value; }
    CIL_PROPERTY(options, get_options, set_options);
};

class SelectionChangedEvent : public Events::PersistentEvent1<int32_t>
{
    CIL_CLASS(SelectionChangedEvent, Events::PersistentEvent1<int32_t>)
public:
    SelectionChangedEvent() {}
};

// One row of an open list: its label, icon, rectangle and toggle. Hovering selects the row;
// cancel closes the dropdown above it.
class DropdownRow : public MonoBehaviour, public IPointerEnterReceiver, public ICancelReceiver
{
    CIL_CLASS(DropdownRow, MonoBehaviour, IPointerEnterReceiver, ICancelReceiver)
public:
    CIL_FIELD(private, cilnat::Ref<Text>, m_Label, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<Image>, m_Icon, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<RectTransform>, m_RowRect, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<Toggle>, m_RowToggle, TolvaEngine::SerializeField);

public:
    DropdownRow() {}

    CIL_METHOD(public, cilnat::Ref<Text>, get_label, ()) { return m_Label; }
    CIL_METHOD(public, void, set_label, (cilnat::Ref<Text> value)) { m_Label = value; }
    CIL_METHOD(public, cilnat::Ref<Image>, get_icon, ()) { return m_Icon; }
    CIL_METHOD(public, void, set_icon, (cilnat::Ref<Image> value)) { m_Icon = value; }
    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_rowRect, ()) { return m_RowRect; }
    CIL_METHOD(public, void, set_rowRect, (cilnat::Ref<RectTransform> value)) { m_RowRect = value; }
    CIL_METHOD(public, cilnat::Ref<Toggle>, get_rowToggle, ()) { return m_RowToggle; }
    CIL_METHOD(public, void, set_rowToggle, (cilnat::Ref<Toggle> value)) { m_RowToggle = value; }
    CIL_PROPERTY(label, get_label, set_label);
    CIL_PROPERTY(icon, get_icon, set_icon);
    CIL_PROPERTY(rowRect, get_rowRect, set_rowRect);
    CIL_PROPERTY(rowToggle, get_rowToggle, set_rowToggle);

    CIL_OVERRIDE_METHOD(public, void, HandlePointerEnter, (cilnat::Ref<PointerEventInfo> eventInfo));
    CIL_OVERRIDE_METHOD(public, void, HandleCancel, (cilnat::Ref<BaseEventInfo> eventInfo));
};

class Dropdown : public Selectable, public IPointerClickReceiver, public ISubmitReceiver, public ICancelReceiver
{
    CIL_CLASS(Dropdown, Selectable, IPointerClickReceiver, ISubmitReceiver, ICancelReceiver)
public:
    using Options = DropdownOptionList::Options;
    using RowList = System::Collections::Generic::List<cilnat::Ref<DropdownRow>>;
    using StringList = System::Collections::Generic::List<cilnat::Ref<System::String>>;
    using SpriteList = System::Collections::Generic::List<cilnat::Ref<Sprite>>;

    CIL_STATIC_FIELD(private, cilnat::Ref<DropdownOption>, s_EmptyOption);

    CIL_FIELD(private, cilnat::Ref<RectTransform>, m_ListTemplate, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<Text>, m_CaptionLabel, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<Image>, m_CaptionIcon, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<Text>, m_ItemLabel, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<Image>, m_ItemIcon, TolvaEngine::SerializeField);
    CIL_FIELD(private, int32_t, m_SelectedIndex, TolvaEngine::SerializeField) = 0;
    CIL_FIELD(private, cilnat::Ref<DropdownOptionList>, m_OptionList, TolvaEngine::SerializeField);
    CIL_FIELD(private, cilnat::Ref<SelectionChangedEvent>, m_OnSelectionChanged, TolvaEngine::SerializeField);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<GameObject>, m_OpenList);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<GameObject>, m_Blocker);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<RowList>, m_Rows);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<TweenDriver<FloatTween>>, m_FadeDriver);
    CIL_RUNTIME_FIELD(private, bool, m_TemplateValid);
    // A hidden list waits for its delayed destroy.
    CIL_RUNTIME_FIELD(private, bool, m_ListClosing);

public:
    Dropdown();
    CIL_CLASS_CONSTRUCTOR();

    CIL_METHOD(public, cilnat::Ref<RectTransform>, get_listTemplate, ()) { return m_ListTemplate; }
    CIL_METHOD(public, void, set_listTemplate, (cilnat::Ref<RectTransform> value)) { StoreAndRefresh(m_ListTemplate, value); }
    CIL_METHOD(public, cilnat::Ref<Text>, get_captionLabel, ()) { return m_CaptionLabel; }
    CIL_METHOD(public, void, set_captionLabel, (cilnat::Ref<Text> value)) { StoreAndRefresh(m_CaptionLabel, value); }
    CIL_METHOD(public, cilnat::Ref<Image>, get_captionIcon, ()) { return m_CaptionIcon; }
    CIL_METHOD(public, void, set_captionIcon, (cilnat::Ref<Image> value)) { StoreAndRefresh(m_CaptionIcon, value); }
    CIL_METHOD(public, cilnat::Ref<Text>, get_itemLabel, ()) { return m_ItemLabel; }
    CIL_METHOD(public, void, set_itemLabel, (cilnat::Ref<Text> value)) { StoreAndRefresh(m_ItemLabel, value); }
    CIL_METHOD(public, cilnat::Ref<Image>, get_itemIcon, ()) { return m_ItemIcon; }
    CIL_METHOD(public, void, set_itemIcon, (cilnat::Ref<Image> value)) { StoreAndRefresh(m_ItemIcon, value); }
    CIL_METHOD(public, cilnat::Ref<Options>, get_options, ()) { return m_OptionList->get_options(); }
    CIL_METHOD(public, void, set_options, (cilnat::Ref<Options> value));
    CIL_METHOD(public, cilnat::Ref<SelectionChangedEvent>, get_onSelectionChanged, ()) { return m_OnSelectionChanged; }
    CIL_METHOD(public, void, set_onSelectionChanged, (cilnat::Ref<SelectionChangedEvent> value)) { m_OnSelectionChanged = value; }
    CIL_METHOD(public, int32_t, get_selectedIndex, ()) { return m_SelectedIndex; }
    // During play the same index or an empty option list changes nothing; otherwise the index
    // is clamped to the options, the caption refreshed and the event raised.
    CIL_METHOD(public, void, set_selectedIndex, (int32_t value));
    CIL_PROPERTY(listTemplate, get_listTemplate, set_listTemplate);
    CIL_PROPERTY(captionLabel, get_captionLabel, set_captionLabel);
    CIL_PROPERTY(captionIcon, get_captionIcon, set_captionIcon);
    CIL_PROPERTY(itemLabel, get_itemLabel, set_itemLabel);
    CIL_PROPERTY(itemIcon, get_itemIcon, set_itemIcon);
    CIL_PROPERTY(options, get_options, set_options);
    CIL_PROPERTY(onSelectionChanged, get_onSelectionChanged, set_onSelectionChanged);
    CIL_PROPERTY(selectedIndex, get_selectedIndex, set_selectedIndex);

    CIL_METHOD(public, void, RefreshCaption, ());
    CIL_METHOD(public, void, AddOptions, (cilnat::Ref<Options> options));
    CIL_METHOD(public, void, AddOptions, (cilnat::Ref<StringList> options));
    CIL_METHOD(public, void, AddOptions, (cilnat::Ref<SpriteList> options));
    CIL_METHOD(public, void, ClearOptions, ());

    // Opens the list when active, interactable and closed, with a valid template.
    CIL_METHOD(public, void, Show, ());
    // Fades the list out and destroys it 0.15 seconds of real time later (at once when the
    // dropdown is inactive); the blocker goes at once.
    CIL_METHOD(public, void, Hide, ());

    CIL_OVERRIDE_METHOD(public, void, HandlePointerClick, (cilnat::Ref<PointerEventInfo>)) { Show(); }
    CIL_OVERRIDE_METHOD(public, void, HandleSubmit, (cilnat::Ref<BaseEventInfo>)) { Show(); }
    CIL_OVERRIDE_METHOD(public, void, HandleCancel, (cilnat::Ref<BaseEventInfo>)) { Hide(); }

    // The component of type T on the game object, added when there is none.
    template<class T>
    static cilnat::Ref<T> EnsureComponent(cilnat::Ref<GameObject> go)
    {
        cilnat::Ref<T> found = go->GetComponent<T>();
        if (!Object::op_Implicit(found))
            found = go->AddComponent<T>();
        return found;
    }

    // The open list, for code that watches it (none when closed).
    cilnat::Ref<GameObject> OpenList() const { return m_OpenList; }
    cilnat::Ref<GameObject> Blocker() const { return m_Blocker; }
    cilnat::Ref<RowList> Rows() const { return m_Rows; }

protected:
    CIL_OVERRIDE_METHOD(protected, void, Awake, ());
    // Deactivation stops the delayed destroy of a closing list, which then goes at once.
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());

    CIL_VIRTUAL_METHOD(protected, cilnat::Ref<GameObject>, CreateBlocker, (cilnat::Ref<Canvas> rootCanvas));
    CIL_VIRTUAL_METHOD(protected, void, DestroyBlocker, (cilnat::Ref<GameObject> blocker)) { Object::Destroy(blocker); }
    CIL_VIRTUAL_METHOD(protected, cilnat::Ref<GameObject>, CreateList, (cilnat::Ref<GameObject> listTemplate))
    {
        return Object::Instantiate<GameObject>(listTemplate);
    }
    CIL_VIRTUAL_METHOD(protected, void, DestroyList, (cilnat::Ref<GameObject> list)) { Object::Destroy(list); }
    CIL_VIRTUAL_METHOD(protected, cilnat::Ref<DropdownRow>, CreateRow, (cilnat::Ref<DropdownRow> rowTemplate))
    {
        return Object::Instantiate<DropdownRow>(rowTemplate);
    }
    // The rows go with their list.
    CIL_VIRTUAL_METHOD(protected, void, DestroyRow, (cilnat::Ref<DropdownRow>)) {}

private:
    // The setters of the template and its texts and images: each change refreshes the caption.
    template<class T>
    void StoreAndRefresh(cilnat::Ref<T>& field, const cilnat::Ref<T>& value)
    {
        field = value;
        RefreshCaption();
    }
    CIL_METHOD(private, void, PrepareTemplate, ());
    CIL_METHOD(private, cilnat::Ref<DropdownRow>, AddRow,
               (cilnat::Ref<DropdownOption> option, cilnat::Ref<DropdownRow> rowTemplate, cilnat::Ref<RowList> rows));
    CIL_METHOD(private, void, OnRowToggled, (cilnat::Ref<Toggle> toggle));
    CIL_METHOD(private, void, FadeList, (float duration, float start, float end));
    CIL_METHOD(private, void, SetListAlpha, (float alpha));
    // Clears the rows and destroys the open list.
    CIL_METHOD(private, void, DestroyOpenList, ());
    static cilnat::Ref<System::Collections::IEnumerator> DestroyListLater(cilnat::Ref<Dropdown> dropdown, float delay);
    // Logs the template fault, leaves the template inactive and marks it invalid.
    void RejectTemplate(const char* message);
};
} // namespace TolvaEngine::UI
