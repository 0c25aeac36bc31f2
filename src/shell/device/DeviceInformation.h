#pragma once
// What the shell tells the engine about the device: identifiers, names, model, processor
// count, language, device generation, screen density and wide colour. String answers are
// computed on first use and kept for the life of the process (null when the platform gives
// none), so they are safe to read from any thread once the main thread has asked.
#include <cstdint>

// No advertising manager exists on this platform: no identifier, tracking off.
const char* TolvaAdvertisingIdentifier();
bool TolvaAdvertisingTrackingEnabled();
// A random identifier made once for this device and kept in the defaults store.
const char* TolvaVendorIdentifier();
const char* TolvaDeviceName();
const char* TolvaSystemName();
const char* TolvaSystemVersion();
const char* TolvaDeviceModel();
int32_t TolvaCPUCount();
// The first of the preferred languages ("AppleLanguages"); null when there is none.
const char* TolvaSystemLanguage();
int32_t TolvaDeviceGeneration();
bool TolvaDeviceSupportsStylus();
// Whether the main screen shows the wide P3 gamut; false while no screen can tell.
bool TolvaDisplayWideGamut();
float TolvaDeviceDPI();

// The generation code of a model name ("iPhone5,3" → 17; anything unknown → 0).
int32_t DeviceGenerationFromModel(const char* model);
// Dots per inch of a generation code; 0 for codes without a known screen.
int32_t DeviceDPIFromGeneration(int32_t generation);

// Forgets the kept answers, so the next calls compute them again (tests). Strings handed
// out before stay valid.
void ResetDeviceInformationForTests();
