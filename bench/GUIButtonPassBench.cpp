// One Repaint GUI call of 100 buttons through the script GUI module (GUI.Button over the
// natives: the pass check, the content and style hand-over, the native button drawing on the
// null device) against 100 direct StyleDrawWithControlID calls of the same style, content and
// IDs, in rounds whose order alternates. Counter "ratio", goal at most 3: the managed road
// adds marshalling, not work.
#include "BenchRuntime.h"
#include "BenchSupport.h"
#include "api/imgui/Event.h"
#include "api/imgui/GUI.h"
#include "api/imgui/GUIUtility.h"
#include "api/modules/ScriptApiModules.h"
#include "imgui/controls/GUIControls.h"
#include "imgui/state/GUIState.h"
#include "imgui/style/GUIContent.h"
#include "objects/application/ApplicationStartup.h"
#include "scripting/bindings/InternalCallList.h"

namespace
{
constexpr int kButtons = 100;

bool StartRuntime()
{
    static const bool started = [] {
        RegisterBuildInternalCalls();
        return bench::StartManagedRuntime(&api::RegisterScriptApiImages);
    }();
    return started;
}

Rectf ButtonRect(int i) { return Rectf(float(i % 10) * 32.0f, float(i / 10) * 20.0f, 30.0f, 18.0f); }

void BM_ButtonPassOverDirectStyleDraws(benchmark::State& benchmarkState)
{
    if (!StartRuntime())
    {
        benchmarkState.SkipWithError("the managed runtime did not start");
        return;
    }
    using namespace TolvaEngine;
    CreateGUIStates();
    GUIState& state = *GetGUIState(0);
    Event::Internal_MakeMasterEventCurrent(0);
    static_cast<InputEvent*>(Event::get_current()->m_NativeEvent)->type = kEventRepaint;
    ControlIDList list;
    cilnat::Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    cilnat::Ref<TolvaEngine::GUIContent> content = cilnat::NewObject<TolvaEngine::GUIContent>(System::String::New("Go"));
    const ::GUIStyle& nativeStyle = *static_cast<const ::GUIStyle*>(style->m_NativeStyle);
    const std::u16string text = u"Go";
    ::GUIContent nativeContent;
    nativeContent.text = text;

    // The IDs the buttons take, for the direct side.
    BeginOnGUI(state, list);
    for (int i = 0; i < kButtons; ++i)
    {
        const Rectf r = ButtonRect(i);
        GUI::Button(Rect(r.x, r.y, r.width, r.height), content, style);
    }
    EndOnGUI(state);
    std::vector<int32_t> ids;
    for (const ControlIDEntry& entry : list.entries)
        ids.push_back(entry.id);

    int64_t clicks = 0;
    bench::SideBySide sides;
    for (auto _ : benchmarkState)
        sides.Round(
            [&] {
                BeginOnGUI(state, list);
                for (int i = 0; i < kButtons; ++i)
                {
                    const Rectf r = ButtonRect(i);
                    clicks += GUI::Button(Rect(r.x, r.y, r.width, r.height), content, style) ? 1 : 0;
                }
                EndOnGUI(state);
            },
            [&] {
                BeginOnGUI(state, list);
                for (int i = 0; i < kButtons; ++i)
                    StyleDrawWithControlID(nativeStyle, state, ButtonRect(i), nativeContent, ids[size_t(i)], false);
                EndOnGUI(state);
            });
    benchmark::DoNotOptimize(clicks);
    sides.Report(benchmarkState);
    DestroyGUIStates();
}
} // namespace

BENCHMARK(BM_ButtonPassOverDirectStyleDraws);

TOLVA_BENCHMARK_MAIN()
