#include "api/imgui/GUIRunLongObjects.h"

#include "api/imgui/Event.h"
#include "api/imgui/GUI.h"
#include "api/imgui/GUISkin.h"
#include "api/imgui/layout/GUILayoutUtility.h"

namespace TolvaEngine
{
namespace
{
// Whether a class's statics were set up. Touching them otherwise would run its class
// constructor, which makes the very objects being let go of (the layout's records, a new
// empty style), and at the domain's end nothing would free them.
template<class C>
bool GUIStaticsSetUp()
{
    const cilnat::ClassInfo* klass = cilnat::ManagedClassOf<C>();
    return klass != nullptr && klass->initState.load() == cilnat::kClassInitDone;
}
} // namespace

void ReleaseGUIRunLongObjects()
{
    // The layout's records and the current view on one (the next pass selects a record,
    // which fills the view again). First: the layout's statics hold boxes of the empty style.
    if (GUIStaticsSetUp<GUILayoutUtility>())
    {
        GUILayoutUtility::s_SpacerStyle = nullptr;
        if (auto owners = GUILayoutUtility::ownerStates.Get(); owners.Get() != nullptr)
            owners->Clear();
        if (auto windows = GUILayoutUtility::windowStates.Get(); windows.Get() != nullptr)
            windows->Clear();
        if (cilnat::Ref<GUILayoutOwnerState> current = GUILayoutUtility::current; current.Get() != nullptr)
        {
            current->activeBox = nullptr;
            current->boxStack = nullptr;
            current->windowsBox = nullptr;
        }
    }
    Event::s_CurrentEvent = nullptr;
    Event::s_MasterEvent = nullptr;
    GUISkin::s_ErrorStyle = nullptr;
    GUISkin::current = nullptr;
    GUIStyle::s_None = nullptr;
    if (GUIStaticsSetUp<GUI>())
        GUI::s_CurrentSkin = nullptr;
}
} // namespace TolvaEngine
