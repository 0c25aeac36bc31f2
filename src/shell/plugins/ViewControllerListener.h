#pragma once
// Objects that follow the root view controller's notices (layout passes, appearing and
// disappearing, interface rotation): the shell posts "kTolvaView..." and
// "kTolvaInterface..." notices on the default notification centre, and a listener
// registered here hears those it answers. Main thread only.
#include <cstdint>

struct Notification;

inline constexpr const char* kTolvaViewWillLayoutSubviews = "kTolvaViewWillLayoutSubviews";
inline constexpr const char* kTolvaViewDidLayoutSubviews = "kTolvaViewDidLayoutSubviews";
inline constexpr const char* kTolvaViewWillDisappear = "kTolvaViewWillDisappear";
inline constexpr const char* kTolvaViewDidDisappear = "kTolvaViewDidDisappear";
inline constexpr const char* kTolvaViewWillAppear = "kTolvaViewWillAppear";
inline constexpr const char* kTolvaViewDidAppear = "kTolvaViewDidAppear";
inline constexpr const char* kTolvaInterfaceWillChangeOrientation = "kTolvaInterfaceWillChangeOrientation";
inline constexpr const char* kTolvaInterfaceDidChangeOrientation = "kTolvaInterfaceDidChangeOrientation";

class TolvaViewControllerListener
{
public:
    enum ViewNotice : uint32_t
    {
        kViewWillLayoutSubviews = 1u << 0,
        kViewDidLayoutSubviews = 1u << 1,
        kViewWillDisappear = 1u << 2,
        kViewDidDisappear = 1u << 3,
        kViewWillAppear = 1u << 4,
        kViewDidAppear = 1u << 5,
        kInterfaceWillChangeOrientation = 1u << 6,
        kInterfaceDidChangeOrientation = 1u << 7,
    };

    virtual ~TolvaViewControllerListener() = default;
    // The notices this listener answers (a mask of ViewNotice).
    virtual uint32_t AnsweredViewNotices() const = 0;
    virtual void ViewWillLayoutSubviews(const Notification&) {}
    virtual void ViewDidLayoutSubviews(const Notification&) {}
    virtual void ViewWillDisappear(const Notification&) {}
    virtual void ViewDidDisappear(const Notification&) {}
    virtual void ViewWillAppear(const Notification&) {}
    virtual void ViewDidAppear(const Notification&) {}
    virtual void InterfaceWillChangeOrientation(const Notification&) {}
    virtual void InterfaceDidChangeOrientation(const Notification&) {}
};

void TolvaRegisterViewControllerListener(TolvaViewControllerListener* listener);
void TolvaUnregisterViewControllerListener(TolvaViewControllerListener* listener);
