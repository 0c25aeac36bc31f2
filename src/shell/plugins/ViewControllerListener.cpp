/*
 * Connects a listener's virtual methods to the view controller's notices through one table.
 * Registering passes the listener's mask along with the table, and unregistering walks the same
 * table by name.
 */
#include "shell/plugins/ViewControllerListener.h"

#include "apple/NotificationCenter.h"

namespace
{
// Each row ties a mask bit to a notice name and the method that answers it. A new notice needs a
// bit in ViewNotice and a row here.
const NotificationCenter::Binding<TolvaViewControllerListener> kViewNotices[] = {
    {TolvaViewControllerListener::kViewWillLayoutSubviews, kTolvaViewWillLayoutSubviews, &TolvaViewControllerListener::ViewWillLayoutSubviews},
    {TolvaViewControllerListener::kViewDidLayoutSubviews, kTolvaViewDidLayoutSubviews, &TolvaViewControllerListener::ViewDidLayoutSubviews},
    {TolvaViewControllerListener::kViewWillDisappear, kTolvaViewWillDisappear, &TolvaViewControllerListener::ViewWillDisappear},
    {TolvaViewControllerListener::kViewDidDisappear, kTolvaViewDidDisappear, &TolvaViewControllerListener::ViewDidDisappear},
    {TolvaViewControllerListener::kViewWillAppear, kTolvaViewWillAppear, &TolvaViewControllerListener::ViewWillAppear},
    {TolvaViewControllerListener::kViewDidAppear, kTolvaViewDidAppear, &TolvaViewControllerListener::ViewDidAppear},
    {TolvaViewControllerListener::kInterfaceWillChangeOrientation, kTolvaInterfaceWillChangeOrientation,
     &TolvaViewControllerListener::InterfaceWillChangeOrientation},
    {TolvaViewControllerListener::kInterfaceDidChangeOrientation, kTolvaInterfaceDidChangeOrientation,
     &TolvaViewControllerListener::InterfaceDidChangeOrientation},
};
} // namespace

void TolvaRegisterViewControllerListener(TolvaViewControllerListener* listener)
{
    // The mask is asked for once, at registration; a null listener is ignored.
    if (listener != nullptr)
        NotificationCenter::GetDefault().AddAnsweredObservers(listener, listener->AnsweredViewNotices(), kViewNotices);
}

void TolvaUnregisterViewControllerListener(TolvaViewControllerListener* listener)
{
    // Removal ignores the mask and goes through each name, so it does not matter if the listener's
    // answer has changed since.
    for (const auto& binding : kViewNotices)
        NotificationCenter::GetDefault().RemoveObserver(listener, binding.name);
}
