/*
 * Drives a controller through the platform's rotation calls and holds its view and presented
 * controller by reference. Both rotation paths call the subclass's virtual methods around the
 * change of m_Orientation, so the first method called still sees the old orientation.
 */
#include "apple/UIViewController.h"

#include "apple/UIView.h"

namespace
{
int gAttemptRotations = 0;
}

void TransitionCoordinator::Complete()
{
    std::vector<std::function<void()>> completions;
    // Emptied before the loop: a completion that registers another one must not grow the vector
    // being walked.
    completions.swap(m_Completions);
    for (const std::function<void()>& completion : completions)
        completion();
}

UIViewController::UIViewController() = default;
UIViewController::~UIViewController() = default;

void UIViewController::SetView(UIView* view)
{
    m_View = Retained<UIView>::Retain(view);
}

void UIViewController::PresentViewController(UIViewController* controller)
{
    m_Presented = Retained<UIViewController>::Retain(controller);
}

void UIViewController::RotateWithTransform(const geom::AffineTransform* target, int32_t newOrientation)
{
    // The methods called below may drop the last outside reference, and m_Orientation is still
    // written after them.
    Retained<UIViewController> self = Retained<UIViewController>::Retain(this);
    geom::Size size;
    if (m_View)
        size = m_View->GetBounds().size;
    if (target == nullptr)
    {
        ViewWillTransitionToSize(size, nullptr);
        m_Orientation = newOrientation;
        return;
    }
    TransitionCoordinator coordinator(*target);
    ViewWillTransitionToSize(size, &coordinator);
    m_Orientation = newOrientation;
    // Runs after the store, so a completion reads the new orientation.
    coordinator.Complete();
}

void UIViewController::RotateTo(int32_t newOrientation)
{
    Retained<UIViewController> self = Retained<UIViewController>::Retain(this);
    const int32_t old = m_Orientation;
    WillRotateToInterfaceOrientation(newOrientation, 0.3);
    m_Orientation = newOrientation;
    DidRotateFromInterfaceOrientation(old);
}

void UIViewController::AttemptRotationToDeviceOrientation()
{
    ++gAttemptRotations;
}

int UIViewController::GetAttemptRotationCount()
{
    return gAttemptRotations;
}

void UIViewController::ResetAttemptRotationCount()
{
    gAttemptRotations = 0;
}
