// A tap on a button through the player's touch input: the real standalone module reads the
// touch from the script API's Input, the real graphic raycaster finds the button, and the
// button's click event runs its listener once; a touch that ends elsewhere runs nothing.
#include <gtest/gtest.h>

#include "EventTestKit.h"
#include "ScriptedTouches.h"
#include "text/canvas/CanvasRendering.h"
#include "ui/controls/Button.h"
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
    int m_Clicks = 0;
};

TEST_F(ButtonTapTest, ATouchThatBeginsAndEndsOverTheButtonClicksItOnce)
{
    Tap(10.0f, 10.0f, 12.0f, 11.0f);
    EXPECT_EQ(m_Clicks, 1);
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(ButtonTapTest, ATouchThatEndsOutsideClicksNothing)
{
    Tap(10.0f, 10.0f, 300.0f, 300.0f);
    EXPECT_EQ(m_Clicks, 0);
    // Nor does one that begins outside and ends over it.
    Tap(300.0f, 300.0f, 10.0f, 10.0f);
    EXPECT_EQ(m_Clicks, 0);
    EXPECT_TRUE(ErrorLogs().empty());
}
} // namespace
} // namespace UITests
