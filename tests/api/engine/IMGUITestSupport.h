#pragma once
// What the GUI module's engine tests share: releasing the module's run-long objects at the end
// of a test, and a stand-in for the automatic layout that records what GUI code asks of it.
#include <string>
#include <vector>

#include "api/imgui/Event.h"
#include "api/imgui/GUI.h"
#include "api/imgui/GUIOwnerLayout.h"
#include "api/imgui/GUIRunLongObjects.h"
#include "api/imgui/layout/GUILayoutUtility.h"
#include "cilnat/RuntimeApi.h"

namespace EngineTests
{
// The module's run-long objects let go, and the collector run until the chains of finalisable
// objects (skins holding styles holding states) are all finalised, so their native records
// are freed before the suite ends.
inline void ReleaseGUIModuleObjects()
{
    TolvaEngine::ReleaseGUIRunLongObjects();
    for (int i = 0; i < 4; ++i)
    {
        RuntimeApiGcCollect(0);
        RuntimeApiRunFinalizers();
    }
}

// Records what a GUI pass asks of the automatic layout.
class RecordingOwnerLayout : public TolvaEngine::GUIOwnerLayout
{
public:
    std::vector<std::string> calls;
    void BeginOwnerLayout(int32_t id) override { calls.push_back("Begin " + std::to_string(id)); }
    void SelectOwnerState(int32_t id, bool isWindow) override
    {
        calls.push_back("Select " + std::to_string(id) + (isWindow ? " window" : ""));
    }
    void BeginWindowLayout(int32_t id, TolvaEngine::GUIStyle*, bool fixedSize, float width, float height) override
    {
        std::string call = "Window " + std::to_string(id);
        if (fixedSize)
            call += " fixed " + std::to_string(int(width)) + "x" + std::to_string(int(height));
        calls.push_back(call);
    }
    void LayoutScreen() override { calls.push_back("Screen"); }
    void LayoutFullArea() override { calls.push_back("FullArea"); }
};
} // namespace EngineTests
