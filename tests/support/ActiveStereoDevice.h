#pragma once
// A stereo device that is always ready and active, registered as the engine's for its
// lifetime: enough for code that only asks whether stereo rendering is on.
#include "objects/modules/ModuleInterfaces.h"

class ActiveStereoDevice : public IVRDevice
{
public:
    ActiveStereoDevice() { SetIVRDevice(this); }
    ~ActiveStereoDevice() override { SetIVRDevice(nullptr); }
    ActiveStereoDevice(const ActiveStereoDevice&) = delete;
    ActiveStereoDevice& operator=(const ActiveStereoDevice&) = delete;
    bool IsReadyToRender() override { return true; }
    bool IsActive() override { return true; }
};
