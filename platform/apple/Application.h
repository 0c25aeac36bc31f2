#pragma once
// The application object and its entry: UIApplicationMain makes the delegate, launches it,
// makes it active and then runs the main run loop until the application terminates. Every
// life-cycle callback reaches the delegate on the main thread; a test or the program may
// post any of them. SIGINT and SIGTERM terminate the application as the system would.
// Headless, there is no window server: the application is active from launch until it
// terminates unless a callback says otherwise.
#include <string>

#include "apple/PropertyList.h"

class LocalNotification;

class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool WillFinishLaunching(const PropertyList& /*options*/) { return true; }
    virtual bool DidFinishLaunching(const PropertyList& options) = 0;
    virtual void DidBecomeActive() {}
    virtual void WillResignActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}
    virtual void DidReceiveMemoryWarning() {}
    virtual void WillTerminate() {}
    virtual void DidReceiveLocalNotification(const LocalNotification& /*notification*/) {}
    // Null texts stand for absent values.
    virtual bool OpenURL(const char* /*url*/, const char* /*sourceApplication*/, const PropertyList* /*annotation*/) { return false; }
};

namespace Application
{
enum LifeCycleEvent
{
    kDidBecomeActive,
    kWillResignActive,
    kDidEnterBackground,
    kWillEnterForeground,
    kDidReceiveMemoryWarning,
    kWillTerminate,
};

typedef ApplicationDelegate* (*DelegateFactory)();

// Makes the delegate with the factory, launches it with empty options and runs the main
// run loop until the application terminates; answers 0. The delegate lives to the end of
// the process. Launch options are empty: nothing launches this program with a notice.
int UIApplicationMain(int argc, char** argv, DelegateFactory factory);

ApplicationDelegate* GetDelegate();
// Tests: the delegate callbacks go to this one (null: none).
void SetDelegate(ApplicationDelegate* delegate);

// Delivers the callback to the delegate on a later turn of the main run loop, and posts
// its notice on the default notification centre. Terminating also ends the run loop after
// the delegate has heard it.
void Post(LifeCycleEvent event);
// The callback at once on the calling (main) thread, with its notice.
void Deliver(LifeCycleEvent event);

bool IsIgnoringInteractionEvents();
void SetIgnoringInteractionEvents(bool ignoring);
// The orientation the status bar is shown in (an interface orientation code; 1 at start).
int GetStatusBarOrientation();
void SetStatusBarOrientation(int orientation);
// Whether the status bar is hidden (false at start).
bool IsStatusBarHidden();
void SetStatusBarHidden(bool hidden);

// Whether a termination signal arrived and has not been delivered yet.
bool IsTerminationSignalPending();
}
