// A tap on a button through the player's touch input: the real standalone module reads the
// touch from the script API's Input, the real graphic raycaster finds the button, and the
// button's click event runs its listener and its saved call once; a touch that ends elsewhere runs nothing.
#include <gtest/gtest.h>

#include "EventTestKit.h"
#include "ScriptedTouches.h"
#include "text/canvas/CanvasRendering.h"
#include "api/events/SavedCalls.h"
#include "ui/controls/Button.h"
#include "ui/core/Text.h"
#include "ui/events/GraphicRaycaster.h"

namespace UITests
{
namespace
{
class ButtonTapTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        InstallScriptedTouches();
        Ref<TolvaEngine::GameObject> go = NewPlain("EventSystem");
        m_System = Add<EventSystem>(go->get_transform());
        Add<InputSource>(go->get_transform());
        Ref<StandaloneInputModule> module = Add<StandaloneInputModule>(go->get_transform());
        module->set_forceModuleActive(true);
        m_Canvas = NewOverlayCanvas("Canvas");
        Add<GraphicRaycaster>(m_Canvas->get_transform());
        Ref<TestGraphic> face = NewGraphic("Button", m_Canvas->get_transform(), 100.0f, 50.0f);
        m_Button = Add<Button>(Ref<Component>(face));
        m_Button->get_onClick()->AddListener(TolvaEngine::Events::EventCallback::New([this] { ++m_Clicks; }));
        // The saved call a scene would hold: the label's text setter with "Clicked".
        Ref<TolvaEngine::RectTransform> labelRect = NewRect("Label", m_Canvas->get_transform());
        labelRect->set_localPosition(Vector3(200.0f, 200.0f, 0.0f));
        m_Label = Add<TolvaEngine::UI::Text>(Ref<Component>(labelRect));
        m_Label->set_raycastTarget(false);
        m_Label->set_text(Str("Play"));
        using namespace TolvaEngine::Events;
        Ref<SerializedCall> call = cilnat::NewObject<SerializedCall>();
        call->SetTarget(m_Label);
        call->SetMethodName(Str("set_text"));
        call->SetMode(CallArgumentMode::String);
        call->SetCallState(CallState::Always);
        Ref<SerializedArguments> arguments = cilnat::NewObject<SerializedArguments>();
        arguments->SetStringArgument(Str("Clicked"));
        call->SetArguments(arguments);
        m_Button->get_onClick()->SavedCalls()->Calls()->Add(call);
        ::UI::UpdateAllCanvasBatches();
    }
    void TearDown() override
    {
        UninstallScriptedTouches();
        EventTest::TearDown();
    }
    // A frame with the touch beginning at the first point, one with it ending at the second,
    // then one without a touch.
    void Tap(float downX, float downY, float upX, float upY)
    {
        SetScriptedTouch(downX, downY, 0);
        Frame(m_System);
        SetScriptedTouch(upX, upY, 3);
        Frame(m_System);
        ClearScriptedTouch();
        Frame(m_System);
    }

    Ref<EventSystem> m_System;
    Ref<Canvas> m_Canvas;
    Ref<Button> m_Button;
    Ref<TolvaEngine::UI::Text> m_Label;
    int m_Clicks = 0;
};

TEST_F(ButtonTapTest, ATouchThatBeginsAndEndsOverTheButtonClicksItOnce)
{
    Tap(10.0f, 10.0f, 12.0f, 11.0f);
    EXPECT_EQ(m_Clicks, 1);
    EXPECT_EQ(Text(m_Label->get_text()), "Clicked");
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(ButtonTapTest, ATouchThatEndsOutsideClicksNothing)
{
    Tap(10.0f, 10.0f, 300.0f, 300.0f);
    EXPECT_EQ(m_Clicks, 0);
    // Nor does one that begins outside and ends over it.
    Tap(300.0f, 300.0f, 10.0f, 10.0f);
    EXPECT_EQ(m_Clicks, 0);
    EXPECT_EQ(Text(m_Label->get_text()), "Play");
    EXPECT_TRUE(ErrorLogs().empty());
}
} // namespace
} // namespace UITests
