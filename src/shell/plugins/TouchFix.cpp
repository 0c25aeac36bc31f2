/*
 * Puts a gesture recognizer on the rendering view so that the engine's touch processor also gets
 * the touches the recognizer sees. Loading the plug-in binds a factory to a controller class name
 * and selects that name; the controller it makes builds a TouchFixView. From then on the view's
 * trait changes decide whether the recognizer is attached.
 */
#include "shell/plugins/TouchFix.h"

#include <cstdlib>

#include "apple/Device.h"
#include "apple/UIScreen.h"
#include "shell/app/AppControllerClass.h"
#include "shell/engine/TouchPool.h"

namespace
{
ApplicationDelegate* MakeTouchFixAppController()
{
    return new TouchFixAppController();
}
} // namespace

void TouchFixGestureRecognizer::TouchesBegan(const TouchSet& touches, const UIEvent* event)
{
    UIGestureRecognizer::TouchesBegan(touches, event);
    ProcessTouchesBegan(touches, event);
}

void TouchFixGestureRecognizer::TouchesMoved(const TouchSet& touches, const UIEvent* event)
{
    UIGestureRecognizer::TouchesMoved(touches, event);
    ProcessTouchesMoved(touches, event);
}

void TouchFixGestureRecognizer::TouchesEnded(const TouchSet& touches, const UIEvent* event)
{
    UIGestureRecognizer::TouchesEnded(touches, event);
    ProcessTouchesEnded(touches, event);
}

void TouchFixGestureRecognizer::TouchesCancelled(const TouchSet& touches, const UIEvent* event)
{
    UIGestureRecognizer::TouchesCancelled(touches, event);
    ProcessTouchesCancelled(touches, event);
}

void TouchFixView::TraitCollectionDidChange(const TraitCollection& previous)
{
    TolvaView::TraitCollectionDidChange(previous);
    // strtof stops at a second dot, so "10.3.1" reads as 10.3 and goes on, while "11.0" returns
    // here.
    if (std::strtof(Device::GetSystemVersion().c_str(), nullptr) >= 11.0f)
        return;
    const int capability = GetTraitCollection().forceTouchCapability;
    // A set m_Fix means the recognizer is attached, so a repeated notice changes nothing, and a
    // capability other than these two leaves things as they are.
    if (capability == kForceTouchUnavailable && m_Fix)
    {
        RemoveGestureRecognizer(m_Fix.Get());
        m_Fix = nullptr;
    }
    else if (capability == kForceTouchAvailable && !m_Fix)
    {
        m_Fix = MakeRetained<TouchFixGestureRecognizer>();
        AddGestureRecognizer(m_Fix.Get());
    }
}

Retained<TolvaView> TouchFixAppController::CreateTolvaView()
{
    UIScreen* screen = UIScreen::GetMainScreen();
    Retained<TolvaView> view = Retained<TolvaView>::Adopt(new TouchFixView(screen->GetBounds(), TolvaScreenScaleFactor(screen)));
    view->SetSafeAreaInsets(screen->GetSafeAreaInsets());
    return view;
}

void LoadTouchFixPlugin()
{
    // The name gets its factory before it is selected.
    RegisterAppControllerClass(kTouchFixAppControllerClassName, &MakeTouchFixAppController);
    SetAppControllerClassName(kTouchFixAppControllerClassName);
}
