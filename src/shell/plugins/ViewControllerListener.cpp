#include "shell/plugins/ViewControllerListener.h"

#include "apple/NotificationCenter.h"

namespace
{
struct ViewNoticeEntry
{
    uint32_t notice;
    const char* name;
    void (ViewControllerListener::*method)(const Notification&);
};

const ViewNoticeEntry kViewNotices[] = {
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
    if (listener == nullptr)
        return;
    const uint32_t answered = listener->AnsweredViewNotices();
    for (const ViewNoticeEntry& entry : kViewNotices)
        if (answered & entry.notice)
            NotificationCenter::GetDefault().AddObserver(listener, entry.name, [listener, method = entry.method](const Notification& n) {
                (listener->*method)(n);
            });
}

void TolvaUnregisterViewControllerListener(ViewControllerListener* listener)
{
    for (const ViewNoticeEntry& entry : kViewNotices)
        NotificationCenter::GetDefault().RemoveObserver(listener, entry.name);
}
