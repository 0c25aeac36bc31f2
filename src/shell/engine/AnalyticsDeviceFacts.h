#pragma once
// The shell's answers to the analytics reports: the device, system and application facts and
// the GPU's capability record, installed as the connect client's device-facts provider; the
// platform read of the advertising-identifier state; the preferences' delete-all hook
// that keeps the session service's keys; and the platform layer's own record of the last
// session-state notice and of the graphics device's name, for the app shell.
#include <cstdint>
#include <string>

void InstallAnalyticsDeviceFacts();
void RemoveAnalyticsDeviceFacts();

// The connect client's user, device and build identifiers and the session ID as the last
// session-state notice left them (empty while no notice came or no client exists).
struct ShellSessionRecord
{
    std::string userId, deviceId, buildGUID;
    uint64_t sessionId = 0;
};
const ShellSessionRecord& GetShellSessionRecord();

// The graphics device's name as the capabilities gave it when they were last initialised
// (empty before that, or while the layer is not installed); kept for the life of the process.
const char* GetShellGraphicsDeviceName();
