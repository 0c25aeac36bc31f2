// The UI controls' persistent event classes are classes of their own: the class C++ code names
// for them (in field types, casts and lookups) is the event's own, a subclass of the generic
// event class it closes, so script serialization keeps the control's event field and scene data
// can give it saved calls.
#include <gtest/gtest.h>

#include <string>

#include "EventTestKit.h"
#include "ui/controls/Dropdown.h"
#include "ui/controls/InputField.h"
#include "ui/controls/ScrollRect.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/Slider.h"
#include "ui/controls/Toggle.h"
#include "ui/events/EventTrigger.h"

namespace UITests
{
namespace
{
class EventClassTest : public EventTest
{
};

// The class record's field of that name, or null.
const cilnat::FieldInfo* FieldNamed(const cilnat::ClassInfo* klass, const char* name)
{
    for (const cilnat::FieldInfo* field : klass->fields)
        if (field->name == name)
            return field;
    return nullptr;
}
} // namespace

TEST_F(EventClassTest, EachControlsEventIsItsOwnClassOverTheGenericEvent)
{
    const struct
    {
        cilnat::ClassInfo* named;
        cilnat::ClassInfo* owner;
        const char* field;
        const char* name;
        const char* parent;
    } cases[] = {
        {cilnat::ClassOf<SliderChangedEvent>(), cilnat::ClassOf<Slider>(), "m_OnValueChanged", "TolvaEngine.UI.SliderChangedEvent",
         "TolvaEngine.Events.PersistentEvent`1[System.Single]"},
        {cilnat::ClassOf<ScrollbarChangedEvent>(), cilnat::ClassOf<Scrollbar>(), "m_OnValueChanged",
         "TolvaEngine.UI.ScrollbarChangedEvent", "TolvaEngine.Events.PersistentEvent`1[System.Single]"},
        {cilnat::ClassOf<ToggleChangedEvent>(), cilnat::ClassOf<Toggle>(), "m_OnValueChanged", "TolvaEngine.UI.ToggleChangedEvent",
         "TolvaEngine.Events.PersistentEvent`1[System.Boolean]"},
        {cilnat::ClassOf<ScrollRectChangedEvent>(), cilnat::ClassOf<ScrollRect>(), "m_OnValueChanged",
         "TolvaEngine.UI.ScrollRectChangedEvent", "TolvaEngine.Events.PersistentEvent`1[TolvaEngine.Vector2]"},
        {cilnat::ClassOf<SelectionChangedEvent>(), cilnat::ClassOf<Dropdown>(), "m_OnSelectionChanged",
         "TolvaEngine.UI.SelectionChangedEvent", "TolvaEngine.Events.PersistentEvent`1[System.Int32]"},
        {cilnat::ClassOf<InputField::TextChangedEvent>(), cilnat::ClassOf<InputField>(), "m_TextChanged",
         "TolvaEngine.UI.InputField+TextChangedEvent", "TolvaEngine.Events.PersistentEvent`1[System.String]"},
        {cilnat::ClassOf<InputField::EditEndedEvent>(), cilnat::ClassOf<InputField>(), "m_EditEnded",
         "TolvaEngine.UI.InputField+EditEndedEvent", "TolvaEngine.Events.PersistentEvent`1[System.String]"},
        {cilnat::ClassOf<TriggerResponse>(), cilnat::ClassOf<TriggerEntry>(), "response", "TolvaEngine.UI.TriggerResponse",
         "TolvaEngine.Events.PersistentEvent`1[TolvaEngine.UI.BaseEventInfo]"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.named, nullptr);
        EXPECT_EQ(cilnat::TypeName(&c.named->byvalType), c.name);
        ASSERT_NE(c.named->parent, nullptr);
        EXPECT_EQ(cilnat::TypeName(&c.named->parent->byvalType), c.parent);
        // The control's field holds the named class, not the generic one.
        const cilnat::FieldInfo* field = FieldNamed(c.owner, c.field);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(field->type, nullptr);
        EXPECT_EQ(field->type->klass, c.named);
        EXPECT_NE(field->type->typeCode, cilnat::kTypeGenericInst);
    }
    // The generic classes themselves are still their closed instances.
    EXPECT_EQ(cilnat::TypeName(&cilnat::ClassOf<TolvaEngine::Events::PersistentEvent1<float>>()->byvalType),
              "TolvaEngine.Events.PersistentEvent`1[System.Single]");
}
} // namespace UITests
