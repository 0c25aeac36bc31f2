/*
 * Answers the shell's and the engine's small questions, mostly by forwarding to the settings,
 * screen, input and device functions. The state kept here is the display table and its activator.
 * SetDisplayListFromShell fits the shell's keys into slots and raises the deferred notice,
 * FireDisplayListChanged passes the slots to the scripts, and GetDisplayRecord activates a slot on
 * its first request after a list change. A display keeps its slot, and so its index, for as long
 * as it stays listed.
 */
#include "shell/engine/PlatformGlue.h"

#include <algorithm>

#include "apple/PropertyList.h"
#include "core/math/Vector3f.h"
#include "player/input/KeyNames.h"
#include "player/loop/PlayerLoop.h"
#include "player/settings/PlayerSettings.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"
#include "shell/app/TolvaAppController.h"
#include "shell/device/DeviceInformation.h"
#include "shell/engine/DeferredNotices.h"
#include "shell/engine/PlatformServices.h"
#include "shell/engine/ScreenManagerIPhone.h"
#include "shell/engine/ShellNeighbours.h"
#include "shell/engine/TouchPool.h"
#include "shell/sensors/MotionSensors.h"

namespace
{
// The count covers the slots used so far, not the displays present: a slot below it may have a
// null key. The flags run parallel to the entries, one per slot.
struct DisplayTable
{
    uint32_t count = 0;
    DisplayRecord entries[kMaxDisplays];
    bool sizesPublished[kMaxDisplays] = {};
};
DisplayTable gDisplays;
DisplayActivator gActivator = nullptr;

// Reads one field through a member pointer, so the test for missing settings is written once; the
// fallback answers while there are none.
template<class Value>
Value Setting(Value PlayerSettings::*field, Value fallback)
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->*field : fallback;
}
} // namespace

bool TolvaUseOSAutorotation() { return Setting(&PlayerSettings::useOSAutorotation, false); }
int32_t TolvaAccelerometerFrequency() { return Setting(&PlayerSettings::accelerometerFrequency, 0); }
int32_t TolvaBackgroundBehavior() { return Setting(&PlayerSettings::iosAppInBackgroundBehavior, 0); }
// The edges form a bit mask: 1 top, 2 left, 4 bottom, 8 right. A mask of 5 defers the top and
// bottom edges.
bool DeferSystemGesturesTop() { return (GetDeferredSystemGestureEdges() & 1) != 0; }
bool DeferSystemGesturesLeft() { return (GetDeferredSystemGestureEdges() & 2) != 0; }
bool DeferSystemGesturesBottom() { return (GetDeferredSystemGestureEdges() & 4) != 0; }
bool DeferSystemGesturesRight() { return (GetDeferredSystemGestureEdges() & 8) != 0; }
bool HideHomeIndicator() { return GetHideHomeIndicator(); }

int32_t TolvaTargetFrameRate()
{
    // No VR device reports a refresh rate on this platform.
    const int32_t target = GetTargetFrameRate();
    return target < 1 ? 30 : target;
}

int32_t SetScreenSizeAndOrientation(int32_t width, int32_t height, int32_t orientation)
{
    return UpdateScreenSizeAndOrientation(width, height, orientation);
}

void TolvaSetSafeArea(float x, float y, float width, float height) { SetSafeArea(x, y, width, height); }
int32_t TolvaRequestedOrientation() { return GetRequestedOrientation(); }
bool TolvaOrientationRequestPending() { return GetScreenState().orientationOverridden; }
void TolvaOrientationRequestDone() { ClearOrientationRequest(); }
bool TolvaIsAutorotating() { return GetScreenState().autoRotation; }

bool IsAutorotationAllowed(int32_t orientation)
{
    const ScreenManagerIPhone* screen = GetScreenManagerIPhone();
    if (screen == nullptr || orientation < 1 || orientation > 4)
        return false;
    // The range check above keeps the shift between 0 and 3. Orientation 3 with mask 4: 4 >> 2 is
    // 1, so it is allowed; with mask 3 the shift leaves 0 and it is not.
    return (screen->GetAllowedOrientationMask() >> (orientation - 1) & 1u) != 0;
}

float ScreenScaleOverride(int32_t scalingMode, int32_t targetPixelDensity, float qualityFactor, float screenDensity, double nativeScale)
{
    if (scalingMode != 1 || targetPixelDensity <= 0)
        return -1.0f;
    const float target = float(targetPixelDensity) * qualityFactor;
    // With a density setting of 200 and a factor of 1.5 the target is 300. A screen of density 400
    // and native scale 2 gets 300 / 400 x 2 = 1.5; a screen of density 300 or less gets -1, as
    // this never scales up.
    if (screenDensity > target)
        return float(target / screenDensity * nativeScale);
    return -1.0f;
}

float TolvaScreenScaleOverride(double nativeScale)
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return -1.0f;
    return ScreenScaleOverride(settings->resolutionScalingMode, settings->targetPixelDensity,
                               GetShellNeighbours().GetResolutionScalingFixedDPIFactor(), TolvaDeviceDPI(), nativeScale);
}

void SetDisplayListFromShell(const void* const* keys, uint32_t count)
{
    const void* const* end = keys + count;
    // Displays no longer listed are emptied first, so that the second pass can give their slots to
    // new ones. Resetting the whole record also drops the old rendering size.
    for (uint32_t i = 0; i < gDisplays.count; ++i)
        if (gDisplays.entries[i].key != nullptr && std::find(keys, end, gDisplays.entries[i].key) == end)
            gDisplays.entries[i] = DisplayRecord();
    for (const void* const* key = keys; key != end; ++key)
    {
        if (*key == nullptr)
            continue;
        DisplayRecord* begin = gDisplays.entries;
        DisplayRecord* used = gDisplays.entries + gDisplays.count;
        // A key already in the table keeps its slot and rendering size. This also skips a key that
        // occurs twice in the list.
        if (std::find_if(begin, used, [key](const DisplayRecord& r) { return r.key == *key; }) != used)
            continue;
        // The first empty slot is reused; without one, the search ends just past the used slots,
        // which becomes the new slot once the count grows. Example: with A and B in slots 0 and 1,
        // the list B, C empties slot 0, leaves B in 1 and puts C in 0, and the count stays 2.
        DisplayRecord* free = std::find_if(begin, used, [](const DisplayRecord& r) { return r.key == nullptr; });
        if (free == used)
        {
            // A ninth display is dropped.
            if (gDisplays.count >= kMaxDisplays)
                continue;
            ++gDisplays.count;
        }
        *free = DisplayRecord();
        free->key = *key;
    }
    // Displays that stayed are marked too, so each one is activated again on its next request.
    std::fill(std::begin(gDisplays.sizesPublished), std::end(gDisplays.sizesPublished), false);
    // Only the flag is raised here; the scripts hear of the change when the deferred notices run,
    // not inside the shell's call.
    DeferredNotices::RaiseDisplayListChanged();
}

void FireDisplayListChanged()
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    ScriptingMethodPtr recreate = core != nullptr ? core->GetMethod(CoreModuleClass::kDisplay_RecreateDisplayList) : nullptr;
    ScriptingMethodPtr updated = core != nullptr ? core->GetMethod(CoreModuleClass::kDisplay_FireDisplaysUpdated) : nullptr;
    ScriptingClassPtr intPtr = GetCommonScriptingClasses().intPtr;
    // The scripts make the first key their main display: a list without one is refused there.
    if (recreate == nullptr || updated == nullptr || intPtr == nullptr || gDisplays.count == 0)
        return;
    ScriptingArrayPtr keys = ScriptingArrayNew(intPtr, int32_t(sizeof(void*)), gDisplays.count);
    if (keys == nullptr)
        return;
    // Element i is slot i, empty slots included as null, so positions in the script array match
    // the indices GetDisplayRecord takes.
    for (uint32_t i = 0; i < gDisplays.count; ++i)
        *static_cast<const void**>(ScriptingArrayElementPtr(keys, i, int32_t(sizeof(void*)))) = gDisplays.entries[i].key;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingMethodCall rebuild(recreate);
    rebuild.arguments.AddArray(keys);
    // The rebuild goes before the update call, so that code run by the update finds the new list.
    rebuild.Invoke(&exception);
    ScriptingMethodCall(updated).Invoke(&exception);
}

uint32_t GetDisplayCount()
{
    return gDisplays.count;
}

DisplayRecord* GetDisplayRecord(int32_t index)
{
    if (index < 0 || uint32_t(index) >= gDisplays.count || gDisplays.entries[index].key == nullptr)
        return nullptr;
    DisplayRecord& record = gDisplays.entries[index];
    if (!gDisplays.sizesPublished[index])
    {
        // Marked before the call, so an activator that asks for the same record gets it back
        // instead of being called again. The mark is set even with no activator installed; one
        // installed later runs for this slot only after a list change or ResetDisplayActivation.
        gDisplays.sizesPublished[index] = true;
        if (gActivator != nullptr)
            gActivator(record);
    }
    // This points into the table itself: a later list change can empty the slot or give it to
    // another display, so the pointer should not be kept across one.
    return &record;
}

void ResetDisplayActivation(const void* key)
{
    // Empty slots have a null key, so a null argument would otherwise match all of them.
    for (uint32_t i = 0; i < gDisplays.count; ++i)
        if (gDisplays.entries[i].key == key && key != nullptr)
            gDisplays.sizesPublished[i] = false;
}

bool TolvaIsDisplayRendered(int32_t index) { return index == 0; }

// Reports display 0 at position 0, 0 whatever the arguments held. Both pointers are written, so
// neither may be null.
int32_t GetRelativeMouseDisplay(int32_t* x, int32_t* y)
{
    *x = 0;
    *y = 0;
    return 0;
}

void SetDisplayActivator(DisplayActivator activator)
{
    gActivator = activator;
}

void ResetDisplayListForTests()
{
    // Entries, count and activation marks go together; no notice is raised, so the scripts are not
    // told.
    gDisplays = DisplayTable();
    gActivator = nullptr;
}

void TolvaSetJoystickPosition(int32_t joystick, int32_t axis, float value) { SetJoystickAxisValue(joystick, axis, value); }
void TolvaSetJoystickButton(int32_t keyCode, bool pressed) { SetJoystickButtonState(keyCode, pressed); }

void TolvaQueueAcceleration(float x, float y, float z, double timestamp)
{
    PushAccelerationEvent(Vector3f(x, y, z), timestamp);
}

void TolvaSetViewTouchProcessing(const UIView* view, int32_t mode) { SetViewTouchProcessing(view, mode); }

int32_t TolvaKeyCodeForName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    // Zero and negative answers both become 0, leaving callers one value to test for "no key".
    const int32_t code = KeyNameToCode(name);
    return code > 0 ? code : 0;
}

int32_t GetDeviceProcessorCount() { return TolvaCPUCount(); }

core::string GetVendorIdentifier()
{
    const char* identifier = TolvaVendorIdentifier();
    return core::string(identifier != nullptr ? identifier : "");
}

bool TolvaIsGyroAvailableForEngine() { return TolvaIsGyroAvailable(); }
int32_t PlatformRenderingAPI() { return TolvaSelectedRenderingAPI(); }

// The dictionary is an ordered map: there is nothing to reserve for the capacity.
PropertyList NewMutableDictionary(size_t) { return PropertyList::MakeDictionary(); }

void SetDictionaryStringPair(PropertyList& dictionary, std::string_view key, std::string_view value)
{
    // Both views are copied into strings of their own, so they need not be null-terminated.
    dictionary.Set(std::string(key), PropertyList::String(std::string(value)));
}
