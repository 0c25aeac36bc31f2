// The touch-fix plug-in: the recognizer follows the force-touch trait before system 11.0,
// and hands its touches to the touch pool.
#include "shell/plugins/TouchFix.h"
#include "shell/view/ViewTestSupport.h"

namespace
{
class TouchFix : public ViewLayerTest
{
protected:
    Retained<TouchFixView> MakeView() { return MakeRetained<TouchFixView>(geom::Rect{{0, 0}, {100, 100}}, 1.0); }
    static void SetForceTouch(UIView* view, int capability) { view->SetTraitCollection(TraitCollection{capability}); }
};

TEST_F(TouchFix, NoRecognizerOnSystem11OrLater)
{
    Retained<TouchFixView> view = MakeView();
    SetForceTouch(view.Get(), kForceTouchAvailable);
    EXPECT_EQ(view->GetFix(), nullptr);
    EXPECT_TRUE(view->GetGestureRecognizers().empty());
}

TEST_F(TouchFix, TwoAvailableReportsAttachOneRecognizerThatFeedsThePool)
{
    Device::SetSystemVersion("10.3");
    Retained<TouchFixView> view = MakeView();
    SetForceTouch(view.Get(), kForceTouchAvailable);
    SetForceTouch(view.Get(), kForceTouchUnknown);
    SetForceTouch(view.Get(), kForceTouchAvailable);
    ASSERT_NE(view->GetFix(), nullptr);
    EXPECT_EQ(view->GetGestureRecognizers().size(), 1u);

    // The platform's touch reaches the pool through the recognizer and the view alike; the
    // second delivery finds the slot the first one wrote.
    InitTouchInput();
    Retained<UITouch> touch = MakeRetained<UITouch>(view.Get());
    touch->Update(UITouch::kBegan, geom::Point{1, 1}, 1.0);
    UIEvent event{TouchSet{touch}};
    view->DeliverTouches(UITouch::kBegan, TouchSet{touch}, &event);
    UpdateTouchFrame();
    EXPECT_EQ(GetTouchCount(), 1u);

    SetForceTouch(view.Get(), kForceTouchUnavailable);
    EXPECT_EQ(view->GetFix(), nullptr);
    EXPECT_TRUE(view->GetGestureRecognizers().empty());
}

TEST_F(TouchFix, LoadingThePluginNamesItsControllerClass)
{
    EXPECT_STREQ(GetAppControllerClassName(), "TolvaAppController");
    LoadTouchFixPlugin();
    EXPECT_STREQ(GetAppControllerClassName(), "TouchFixAppController");
    Application::DelegateFactory factory = FindAppControllerFactory();
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<ApplicationDelegate> made(factory());
    auto* controller = dynamic_cast<TouchFixAppController*>(made.get());
    ASSERT_NE(controller, nullptr);
    Retained<TolvaView> view = controller->CreateTolvaView();
    EXPECT_NE(dynamic_cast<TouchFixView*>(view.Get()), nullptr);
}
} // namespace
