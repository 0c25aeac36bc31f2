/*
 * Collects the view's touches in a fixed pool of slots and publishes them to the player once a
 * frame. The ProcessTouches functions write events into the live slots; UpdateTouchFrame settles
 * the phases, copies the taken slots into a second array, advances the frame counter and frees the
 * slots that ended. The player's queries read only the published array, so they stay the same for
 * the whole frame. Acceleration events are grouped by the same counter but arrive on the sensor
 * queue, so they have their own lock. InitTouchInput must run first, as it numbers the slots.
 */
#include "shell/engine/TouchPool.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "apple/Device.h"
#include "apple/UIScreen.h"
#include "apple/UIView.h"
#include "core/logging/Log.h"
#include "player/input/InputManager.h"
#include "shell/app/ShellState.h"
#include "shell/app/TolvaAppController.h"
#include "shell/device/DeviceInformation.h"
#include "shell/engine/ScreenManagerIPhone.h"
#include "shell/sensors/GameControllers.h"

namespace
{
// The live slots. One is free exactly when its nativeTouch is empty.
TouchSlot gSlots[kTouchSlotCount];
TouchSlot gPublished[kTouchSlotCount];
// One past the highest taken slot, not a count: with slots 0 and 2 taken it is 3, so loops up to
// it must expect free slots between.
uint32_t gSlotsInUse = 0;
uint32_t gPublishedCount = 0;
// Read by the sensor queue when it frames its acceleration events.
std::atomic<uint32_t> gFrameCounter{1};
std::set<const UIView*> gIgnoredViews;
std::set<const UIView*> gMainViewMeasured;
bool gStylusAngles = false;

// Answers computed once: -1 not asked yet.
int gForceTouchAvailable = -1;
int gStylusDevice = -1;
int gPressureSupported = -1;

// The mutex guards all the other fields. The frame field tells which frame the events belong to,
// and a previousTimestamp of 0 means no sample has come yet.
struct AccelerationState
{
    std::mutex mutex;
    std::vector<AccelerationEvent> events;
    Vector3f last{0, 0, 0};
    double previousTimestamp = 0;
    uint32_t frame = 0;
};
AccelerationState& Acceleration()
{
    static AccelerationState state;
    return state;
}

bool IsEnded(int32_t phase)
{
    return phase == Touch::kEnded || phase == Touch::kCanceled;
}

bool MainScreenHasForceTouch()
{
    // The version is tested first, so the screen is not asked on a system older than 9.0.
    if (gForceTouchAvailable < 0)
        gForceTouchAvailable = GetShellState().systemAtLeast9_0 && UIScreen::GetForceTouchCapability() == kForceTouchAvailable;
    return gForceTouchAvailable != 0;
}

bool IsStylusDevice()
{
    if (gStylusDevice < 0)
    {
        const int32_t generation = TolvaDeviceGeneration();
        gStylusDevice = GetShellState().systemAtLeast9_1 && (generation == 27 || generation == 30 || generation == 35 || generation == 36);
    }
    return gStylusDevice != 0;
}

// A view point in engine pixels, origin at the bottom left.
Vector2f ToScreen(geom::Point p, const geom::Rect& bounds)
{
    const ScreenState& screen = GetScreenState();
    // A touch without a view arrives with empty bounds; this keeps the division below from running
    // on zero.
    if (bounds.size.width <= 0 || bounds.size.height <= 0)
        return Vector2f(0, 0);
    // The vertical axis is flipped because view points count down from the top. In a view of 100
    // by 200 points on a screen of 200 by 400 pixels, the point (25, 50) becomes (50, 300).
    return Vector2f(float(double(screen.screenWidth) * p.x / bounds.size.width),
                    float(double(screen.screenHeight) * (1.0 - p.y / bounds.size.height)));
}

TouchSlot* FindSlot(const UITouch* touch, uint32_t frame)
{
    for (uint32_t i = 0; i < gSlotsInUse; ++i)
    {
        TouchSlot& slot = gSlots[i];
        // A slot whose end is waiting, or that ended in this frame, no longer matches. Should the
        // same touch object report again before the frame closes, it gets another slot and the
        // recorded end is not overwritten.
        if (slot.nativeTouch.Get() == touch && !IsEnded(slot.pendingPhase) && (slot.frameMarker < frame || !IsEnded(slot.phase)))
            return &slot;
    }
    return nullptr;
}

TouchSlot* TakeFreeSlot(UITouch* touch)
{
    for (uint32_t i = 0; i < kTouchSlotCount; ++i)
    {
        if (gSlots[i].nativeTouch)
            continue;
        // The slot holds a reference, so the address FindSlot compares cannot pass to another
        // touch while the slot is taken.
        gSlots[i].nativeTouch = Retained<UITouch>::Retain(touch);
        gSlotsInUse = std::max(gSlotsInUse, i + 1);
        return &gSlots[i];
    }
    return nullptr;
}

// Clears what is gathered per frame. The position and lastTimestamp stay, so the next deltaTime
// still counts from the touch's previous event. Pressure starts at 1 of 1, which is what remains
// on devices that report no force.
void ResetSlotForFrame(TouchSlot& slot, int32_t phase)
{
    slot.deltaPosition = Vector2f(0, 0);
    slot.deltaTime = 0;
    slot.tapCount = 0;
    slot.phase = phase;
    slot.pendingPhase = 0;
    slot.pressure = slot.maximumPossiblePressure = 1.0f;
    slot.altitudeAngle = slot.azimuthAngle = 0;
}

void WriteTouch(TouchSlot& slot, UITouch& t, uint32_t frame)
{
    int32_t phase = t.GetPhase();
    if (phase == Touch::kBegan)
    {
        // Starting from the touch's own time makes its first deltaTime 0 instead of a span left
        // over from the slot's previous user.
        slot.lastTimestamp = t.GetTimestamp();
        ResetSlotForFrame(slot, phase);
    }
    else if (slot.frameMarker < frame)
    {
        // The first event of a new frame: movement and time gathered for the frame before are
        // dropped before this event adds its own.
        ResetSlotForFrame(slot, phase);
    }
    else if (phase == Touch::kMoved)
    {
        // Only a stationary touch is raised to moved. One that began in this frame keeps began, or
        // the player would never see it start.
        if (slot.phase == Touch::kStationary)
            slot.phase = Touch::kMoved;
    }
    else if (IsEnded(phase))
    {
        // A touch that began in this frame reports began now and its end in the next one.
        if (slot.phase == Touch::kBegan)
            slot.pendingPhase = phase;
        else
            slot.phase = phase;
    }

    UIView* view = t.GetView();
    UIView* mainView = TolvaGetMainView();
    // Views registered for it are measured in the main view's coordinates; without a main view the
    // touch's own view serves. The location and the bounds must come from the same view, or the
    // scaling in ToScreen would be wrong.
    const UIView* measuring = view != nullptr && gMainViewMeasured.count(view) != 0 && mainView != nullptr ? mainView : view;
    const ShellState& state = GetShellState();
    if (state.systemAtLeast9_0)
        slot.touchType = t.GetType();

    // The stand-in's touches keep one location: the precise one a stylus gives is the same.
    const geom::Point location = t.LocationInView(measuring);
    const geom::Point previous = t.PreviousLocationInView(measuring);
    if (gStylusAngles && IsStylusDevice() && slot.touchType == Touch::kStylus)
    {
        slot.azimuthAngle = float(t.GetAzimuthAngle());
        slot.altitudeAngle = float(t.GetAltitudeAngle());
    }
    const geom::Rect bounds = measuring != nullptr ? measuring->GetBounds() : geom::Rect();
    const Vector2f position = ToScreen(location, bounds);
    const Vector2f before = ToScreen(previous, bounds);
    slot.position = position;
    slot.rawPosition = Vector2f(float(location.x), float(location.y));
    // Several events in one frame add up: moves of 3 and then 4 pixels leave a delta of 7.
    slot.deltaPosition = slot.deltaPosition + (position - before);

    if (state.systemAtLeast8_0)
    {
        slot.radius = float(t.GetMajorRadius());
        slot.radiusVariance = float(t.GetMajorRadiusTolerance());
    }
    slot.tapCount = t.GetTapCount();
    // A timestamp that runs backwards adds nothing.
    slot.deltaTime += float(std::max(0.0, t.GetTimestamp() - slot.lastTimestamp));
    slot.lastTimestamp = t.GetTimestamp();
    // Marks the slot as updated, which keeps UpdateTouchFrame from turning it stationary in this
    // frame.
    slot.frameMarker = frame;
    if (slot.touchType == Touch::kStylus || MainScreenHasForceTouch())
    {
        slot.pressure = float(t.GetForce());
        slot.maximumPossiblePressure = float(t.GetMaximumPossibleForce());
    }
    slot.deltaTime = std::max(slot.deltaTime, 0.0f);
    slot.lastTimestamp = std::max(slot.lastTimestamp, 0.0);
}

const TouchSet* AllTouchesOf(const UIEvent* event)
{
    return event != nullptr ? &event->allTouches : nullptr;
}

// The player's view of the pool.
class ShellTouchInput : public TouchInput
{
public:
    uint32_t GetTouchCount() override { return ::GetTouchCount(); }
    bool GetTouch(uint32_t index, Touch& out) override { return ::GetTouch(index, out); }
    uint32_t CountActiveTouches() override { return ::CountActiveTouches(); }
    bool IsMultipleTouchEnabled() override { return ::IsMultipleTouchEnabled(); }
    void SetMultipleTouchEnabled(bool enabled) override { ::SetMultipleTouchEnabled(enabled); }
    Vector3f GetAcceleration() override { return GetLastAcceleration(); }
    bool IsMousePresent() override { return ::IsMousePresent(); }
};
ShellTouchInput gShellTouchInput;
} // namespace

// Works in two passes: the changed touches are written into their slots, then every slot still
// running is checked against the event's full list. A null list cancels all running slots.
void ProcessTouchSet(const TouchSet& changed, const TouchSet* all)
{
    const uint32_t frame = gFrameCounter.load(std::memory_order_relaxed);
    for (const Retained<UITouch>& touch : changed)
    {
        if (!touch || gIgnoredViews.count(touch->GetView()) != 0)
            continue;
        TouchSlot* slot = FindSlot(touch.Get(), frame);
        if (slot == nullptr)
            slot = TakeFreeSlot(touch.Get());
        if (slot == nullptr)
        {
            // With the pool full, this touch is dropped with an error and the remaining ones are
            // still handled.
            ErrorString(kOutOfFreeTouchesMessage);
            continue;
        }
        WriteTouch(*slot, *touch, frame);
    }
    for (uint32_t i = 0; i < gSlotsInUse; ++i)
    {
        TouchSlot& slot = gSlots[i];
        // Slots that have ended or have an end waiting are left out, so their real end is reported
        // and not replaced by a cancel.
        if (!slot.nativeTouch || IsEnded(slot.phase) || IsEnded(slot.pendingPhase))
            continue;
        // A touch the event no longer lists will send no end of its own; without the cancel its
        // slot would stay taken.
        const bool tracked = all != nullptr && std::any_of(all->begin(), all->end(), [&slot](const Retained<UITouch>& t) {
                                 return t.Get() == slot.nativeTouch.Get();
                             });
        if (!tracked)
            slot.phase = Touch::kCanceled;
    }
}

void ProcessTouchesBegan(const TouchSet& touches, const UIEvent* event)
{
    ProcessTouchSet(touches, AllTouchesOf(event));
}

void ProcessTouchesMoved(const TouchSet& touches, const UIEvent* event)
{
    ProcessTouchSet(touches, AllTouchesOf(event));
}

void ProcessTouchesEnded(const TouchSet& touches, const UIEvent* event)
{
    ProcessTouchSet(touches, AllTouchesOf(event));
}

void ProcessTouchesCancelled(const TouchSet& touches, const UIEvent* event)
{
    ProcessTouchSet(touches, AllTouchesOf(event));
}

void UpdateTouchFrame()
{
    const uint32_t frame = gFrameCounter.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = gSlots[i];
        // Delivers an end held back in an earlier frame. A tap that begins and ends in frame 5 is
        // published as began in 5; in 6 its marker is older than the frame, so the waiting end
        // becomes its phase. This pass must come before the next one, which would mark the slot
        // stationary and up to date, and the end would never be delivered.
        if (slot.frameMarker < frame && slot.nativeTouch && !IsEnded(slot.phase) && IsEnded(slot.pendingPhase))
        {
            slot.phase = slot.pendingPhase;
            slot.pendingPhase = 0;
            slot.deltaPosition = Vector2f(0, 0);
            slot.frameMarker = frame;
        }
    }
    for (uint32_t i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = gSlots[i];
        // No event came for this touch in the frame, so it is held still.
        if (slot.frameMarker < frame && slot.nativeTouch && !IsEnded(slot.phase))
        {
            slot.phase = Touch::kStationary;
            slot.deltaPosition = Vector2f(0, 0);
            slot.frameMarker = frame;
        }
    }
    uint32_t published = 0;
    // The copy closes gaps: slots 0 and 2 become entries 0 and 1. An index can therefore shift
    // between frames, while touchId stays with the touch.
    for (uint32_t i = 0; i < kTouchSlotCount; ++i)
        if (gSlots[i].nativeTouch)
            gPublished[published++] = gSlots[i];
    // Entries beyond the new count give up their references, or old touches would be kept alive.
    for (uint32_t i = published; i < gPublishedCount; ++i)
        gPublished[i].nativeTouch = nullptr;
    gPublishedCount = published;
    // From here on, incoming touch and acceleration events belong to the next frame.
    gFrameCounter.store(frame + 1, std::memory_order_relaxed);
    // Freed only after the copy, so an ended touch is published once with its final phase.
    for (TouchSlot& slot : gSlots)
        if (!slot.nativeTouch || IsEnded(slot.phase))
            slot.nativeTouch = nullptr;
    while (gSlotsInUse > 0 && !gSlots[gSlotsInUse - 1].nativeTouch)
        --gSlotsInUse;
    // Comes after publishing, so any touch read during this call gets the frame just closed.
    if (InputManager* input = GetInputManager())
        input->SimulateMouseFromTouches(0);
    TolvaUpdateJoystickData();
}

uint32_t GetTouchCount()
{
    return gPublishedCount;
}

bool GetTouch(uint32_t index, Touch& out)
{
    if (index >= gPublishedCount)
        return false;
    // Only the Touch part is copied out; the slot's native reference and bookkeeping stay inside.
    out = static_cast<const Touch&>(gPublished[index]);
    return true;
}

uint32_t CountActiveTouches()
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < gPublishedCount; ++i)
    {
        const TouchSlot& t = gPublished[i];
        // Unlike GetTouchCount, this leaves out touches published with their final phase and
        // indirect ones.
        if (t.nativeTouch && !IsEnded(t.phase) && t.touchType != Touch::kIndirect)
            ++count;
    }
    return count;
}

void InitTouchInput()
{
    gFrameCounter.store(1, std::memory_order_relaxed);
    ResetTouchPool();
    ClearAccelerationEvents();
    // Installed last, once the pool and the acceleration state are clean, so the player cannot
    // read leftovers.
    SetTouchInput(&gShellTouchInput);
}

void ShutdownTouchInput()
{
    ResetTouchPool();
    ClearAccelerationEvents();
    if (Device::IsGeneratingDeviceOrientationNotifications())
        Device::EndGeneratingDeviceOrientationNotifications();
    if (&GetTouchInput() == &gShellTouchInput)
        SetTouchInput(nullptr);
}

void ResetTouchPool()
{
    gSlotsInUse = 0;
    for (uint32_t i = 0; i < gPublishedCount; ++i)
        gPublished[i].nativeTouch = nullptr;
    gPublishedCount = 0;
    for (uint32_t i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = gSlots[i];
        // The id is the slot's index, so it is reused once the slot is free again.
        slot.touchId = i;
        slot.nativeTouch = nullptr;
        // 0 lies below the counter's starting value of 1, so a slot's first event always counts as
        // the first of its frame.
        slot.frameMarker = 0;
        slot.phase = Touch::kCanceled;
        slot.pendingPhase = 0;
    }
}

void SetViewTouchProcessing(const UIView* view, int32_t mode)
{
    // Leaving both sets first keeps a view in at most one of them. Mode 0 ignores its touches,
    // mode 1 measures them in the main view, and any other value restores normal handling. The
    // sets hold bare addresses and own nothing.
    gIgnoredViews.erase(view);
    gMainViewMeasured.erase(view);
    if (mode == 0)
        gIgnoredViews.insert(view);
    else if (mode == 1)
        gMainViewMeasured.insert(view);
}

bool IsMultipleTouchEnabled()
{
    const UIView* view = TolvaGetMainView();
    return view != nullptr && view->IsMultipleTouchEnabled();
}

void SetMultipleTouchEnabled(bool enabled)
{
    if (UIView* view = TolvaGetMainView())
        view->SetMultipleTouchEnabled(enabled);
}

bool IsTouchPressureSupported()
{
    if (gPressureSupported < 0)
        gPressureSupported = MainScreenHasForceTouch() || IsStylusDevice();
    return gPressureSupported != 0;
}

void SetStylusAnglesEnabled(bool enabled)
{
    gStylusAngles = enabled;
}

void PushAccelerationEvent(const Vector3f& a, double timestamp)
{
    AccelerationState& state = Acceleration();
    // Relaxed order is enough because the number only labels the frame; the event data itself is
    // protected by the mutex.
    const uint32_t frame = gFrameCounter.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(state.mutex);
    // The first sample of a new frame discards the old list. Until one arrives, readers still get
    // the events of the last frame that had any.
    if (state.frame != frame)
        state.events.clear();
    if (state.events.size() < kMaxAccelerationEventsPerFrame)
    {
        // The very first sample has no predecessor and gets 0; samples at 10.00 and 10.02 seconds
        // give 0 and then about 0.02.
        const double dt = state.previousTimestamp > 0 ? timestamp - state.previousTimestamp : 0;
        state.events.push_back(AccelerationEvent{a.x, a.y, a.z, float(dt)});
    }
    // Done for samples over the limit too, so the last value stays current and the next interval
    // is measured from the sample just dropped.
    state.last = a;
    state.previousTimestamp = timestamp;
    state.frame = frame;
}

void ClearAccelerationEvents()
{
    AccelerationState& state = Acceleration();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.events.clear();
    state.last = Vector3f(0, 0, 0);
}

Vector3f GetLastAcceleration()
{
    AccelerationState& state = Acceleration();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.last;
}

std::vector<AccelerationEvent> GetAccelerationEvents()
{
    AccelerationState& state = Acceleration();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The list is copied while the lock is held, so the caller can walk it while the sensor queue
    // adds more.
    return state.events;
}

bool IsMousePresent()
{
    return false;
}

const TouchSlot& GetTouchSlotForTests(uint32_t index)
{
    // An index past the end wraps around instead of reading outside the pool.
    return gSlots[index % kTouchSlotCount];
}

uint32_t GetTouchSlotsInUseForTests()
{
    return gSlotsInUse;
}

void ResetTouchInputForTests()
{
    ShutdownTouchInput();
    gFrameCounter.store(1, std::memory_order_relaxed);
    gIgnoredViews.clear();
    gMainViewMeasured.clear();
    gStylusAngles = false;
    gForceTouchAvailable = gStylusDevice = gPressureSupported = -1;
    // Locked only now: ShutdownTouchInput takes the same mutex through ClearAccelerationEvents,
    // and holding it earlier would deadlock.
    std::lock_guard<std::mutex> lock(Acceleration().mutex);
    Acceleration().previousTimestamp = 0;
    Acceleration().frame = 0;
}
