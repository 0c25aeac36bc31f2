#pragma once
// The shell's answers to the analytics reports: the device, system and application facts and
// the GPU's capability record, installed as the connect client's device-facts provider; the
// platform read of the advertising-identifier state; and the preferences' delete-all hook
// that keeps the session service's keys.
void InstallAnalyticsDeviceFacts();
void RemoveAnalyticsDeviceFacts();
