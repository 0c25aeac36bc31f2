#pragma once
// The engine's small platform functions for the shell: the player settings the shell reads,
// the engine's copy of the shell's display list, screen-scale override for fixed-density
// resolution scaling, and one-line forwarders for screen, input and device questions.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/strings/String.h"

class PropertyList;
class UIView;

// Player settings and run-time values.
bool TolvaUseOSAutorotation();
int32_t TolvaAccelerometerFrequency();
int32_t TolvaBackgroundBehavior();
bool DeferSystemGesturesTop();
bool DeferSystemGesturesLeft();
bool DeferSystemGesturesBottom();
bool DeferSystemGesturesRight();
bool HideHomeIndicator();
// The engine's target frame rate, or 30 when that is below 1.
int32_t TolvaTargetFrameRate();

// Screen and orientation.
int32_t SetScreenSizeAndOrientation(int32_t width, int32_t height, int32_t orientation);
void TolvaSetSafeArea(float x, float y, float width, float height);
int32_t TolvaRequestedOrientation();
bool TolvaOrientationRequestPending();
void TolvaOrientationRequestDone();
bool TolvaIsAutorotating();
// Bit (orientation - 1) of the enabled-autorotation mask; false outside 1 to 4.
bool IsAutorotationAllowed(int32_t orientation);
// The content scale for fixed-density scaling of a screen of that native scale, or -1:
// with scaling mode 1 and a target density above 0, target = density setting x the quality
// level's factor; a screen denser than the target scales by target / density x native scale.
float TolvaScreenScaleOverride(double nativeScale);
float ScreenScaleOverride(int32_t scalingMode, int32_t targetPixelDensity, float qualityFactor, float screenDensity,
                          double nativeScale);

// The engine's display list: up to 8 entries keyed by the shell's display; removed
// displays leave empty entries, the count only grows.
struct DisplayRecord
{
    const void* key = nullptr;
    int32_t renderingWidth = 0;
    int32_t renderingHeight = 0;
};
inline constexpr uint32_t kMaxDisplays = 8;
void SetDisplayListFromShell(const void* const* keys, uint32_t count);
uint32_t GetDisplayCount();
// The record of a display, activated (its sizes published) on first request; null for an
// index outside the count or an empty entry.
DisplayRecord* GetDisplayRecord(int32_t index);
void ResetDisplayActivation(const void* key);
// Hands the table to the scripts: the core module's Display.RecreateDisplayList with an
// array of the table's keys as native-sized integers (one per entry, empty ones included),
// then Display.FireDisplaysUpdated. Nothing without the scripts' display class or while the
// table is empty.
void FireDisplayListChanged();
bool TolvaIsDisplayRendered(int32_t index);
int32_t GetRelativeMouseDisplay(int32_t* x, int32_t* y);
// How the shell activates a display: makes its view and surface if needed and writes its
// rendering size into the record. Null: nothing to activate (no display layer yet).
typedef void (*DisplayActivator)(DisplayRecord& record);
void SetDisplayActivator(DisplayActivator activator);
// The table back to its start-up state (tests).
void ResetDisplayListForTests();

// Input from the shell's views, controllers and sensors.
// A controller axis (joystick numbers from 1) and a controller button by its key code, for
// the input manager.
void TolvaSetJoystickPosition(int32_t joystick, int32_t axis, float value);
void TolvaSetJoystickButton(int32_t keyCode, bool pressed);
// 0 for an empty or unknown name.
int32_t TolvaKeyCodeForName(const char* name);
// An accelerometer sample (time stamp in seconds) for the engine's acceleration events; safe
// on the motion queue's thread.
void TolvaQueueAcceleration(float x, float y, float z, double timestamp);
// Mode 0: touches on that view are ignored; 1: they are measured in the main view.
void TolvaSetViewTouchProcessing(const UIView* view, int32_t mode);

// Device information, as the engine asks the shell for it.
int32_t GetDeviceProcessorCount();
// The vendor identifier the shell keeps for this install; empty when it has none.
core::string GetVendorIdentifier();
// Whether the motion manager has a gyroscope to read.
bool TolvaIsGyroAvailableForEngine();
// The rendering API the shell chose at launch; the graphics device is created for it.
int32_t PlatformRenderingAPI();

// A string-to-string dictionary, as the shell's web requests take their header fields.
PropertyList NewMutableDictionary(size_t capacity);
void SetDictionaryStringPair(PropertyList& dictionary, std::string_view key, std::string_view value);
