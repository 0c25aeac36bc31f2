#pragma once
// The touch-fix plug-in: on force-touch devices running systems older than 11.0 the rendering
// view attaches a gesture recognizer that hands every touch it sees to the engine's touch
// processor as well (the view's own touch methods still receive them). It works only through
// the application-controller class name and the controller's view factory.
#include "apple/UIView.h"
#include "shell/app/TolvaAppController.h"
#include "shell/view/TolvaView.h"

inline constexpr char kTouchFixAppControllerClassName[] = "TouchFixAppController";

class TouchFixGestureRecognizer : public UIGestureRecognizer
{
public:
    void TouchesBegan(const TouchSet& touches, const UIEvent* event) override;
    void TouchesMoved(const TouchSet& touches, const UIEvent* event) override;
    void TouchesEnded(const TouchSet& touches, const UIEvent* event) override;
    void TouchesCancelled(const TouchSet& touches, const UIEvent* event) override;
};

class TouchFixView : public TolvaView
{
public:
    using TolvaView::TolvaView;
    // The recognizer comes and goes with the force-touch trait, before system 11.0 only.
    void TraitCollectionDidChange(const TraitCollection& previous) override;
    TouchFixGestureRecognizer* GetFix() const { return m_Fix.Get(); }

private:
    Retained<TouchFixGestureRecognizer> m_Fix;
};

class TouchFixAppController : public TolvaAppController
{
public:
    Retained<TolvaView> CreateTolvaView() override;
};

// The plug-in's load step: the shell's application controller becomes TouchFixAppController.
void LoadTouchFixPlugin();
