#include "shell/plugins/ViewControllerListener.h"

#include "apple/NotificationCenter.h"

namespace
{
const NotificationCenter::Binding<ViewControllerListener> kViewNotices[] = {
    {ViewControllerListener::kViewWillLayoutSubviews, kTolvaViewWillLayoutSubviews, &ViewControllerListener::ViewWillLayoutSubviews},
    {ViewControllerListener::kViewDidLayoutSubviews, kTolvaViewDidLayoutSubviews, &ViewControllerListener::ViewDidLayoutSubviews},
    {ViewControllerListener::kViewWillDisappear, kTolvaViewWillDisappear, &ViewControllerListener::ViewWillDisappear},
    {ViewControllerListener::kViewDidDisappear, kTolvaViewDidDisappear, &ViewControllerListener::ViewDidDisappear},
    {ViewControllerListener::kViewWillAppear, kTolvaViewWillAppear, &ViewControllerListener::ViewWillAppear},
    {ViewControllerListener::kViewDidAppear, kTolvaViewDidAppear, &ViewControllerListener::ViewDidAppear},
    {ViewControllerListener::kInterfaceWillChangeOrientation, kTolvaInterfaceWillChangeOrientation,
     &ViewControllerListener::InterfaceWillChangeOrientation},
    {ViewControllerListener::kInterfaceDidChangeOrientation, kTolvaInterfaceDidChangeOrientation,
     &ViewControllerListener::InterfaceDidChangeOrientation},
};
} // namespace

void TolvaRegisterViewControllerListener(ViewControllerListener* listener)
{
    if (listener != nullptr)
        NotificationCenter::GetDefault().AddAnsweredObservers(listener, listener->AnsweredViewNotices(), kViewNotices);
}

void TolvaUnregisterViewControllerListener(ViewControllerListener* listener)
{
    for (const auto& binding : kViewNotices)
        NotificationCenter::GetDefault().RemoveObserver(listener, binding.name);
}
