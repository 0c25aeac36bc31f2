#include "api/imgui/GUIRunLongObjects.h"

#include "api/imgui/Event.h"
#include "api/imgui/GUI.h"
#include "api/imgui/GUISkin.h"
#include "api/imgui/layout/GUILayoutUtility.h"

namespace TolvaEngine
{
void ReleaseGUIRunLongObjects()
{
    // The layout's records and the current view on one (the next pass selects a record,
    // which fills the view again). First: the layout's statics hold boxes of the empty style.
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
    Event::s_CurrentEvent = nullptr;
    Event::s_MasterEvent = nullptr;
    GUISkin::s_ErrorStyle = nullptr;
    GUISkin::current = nullptr;
    GUIStyle::s_None = nullptr;
    GUI::s_CurrentSkin = nullptr;
}
} // namespace TolvaEngine
