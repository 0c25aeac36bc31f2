#pragma once
// What the player asks of the application shell each frame: the frame-rate notice for the
// display link, the displays it renders and their sizes, and the per-frame delivery of
// platform notifications. The shell installs its implementation at start-up; until then the Null
// shell has the one headless display and nothing to deliver.
//
// The user's library directory, under which the player keeps its caches, is
// TolvaLibraryPath() of the platform folders (tests point it at a temporary folder with
// SetPlatformFoldersRoot).
//
// Main thread only.
#include <cstdint>

#include "files/local/PlatformFolders.h"

class PlayerShell
{
public:
    virtual ~PlayerShell() = default;
    // Applies a new target frame rate to the display link.
    virtual void NotifyFramerateChange(int32_t framesPerSecond) = 0;
    virtual int32_t GetDisplayCount() = 0;
    // Whether the player renders this display in its frame.
    virtual bool IsDisplayRendered(int32_t display) = 0;
    // The sizes of a display by its native key (the scripts' display handle): nothing for a
    // null or unknown key; else the display is activated (its view made when missing) and its
    // system size / rendering size written.
    virtual void GetDisplaySystemExtents(const void* display, int32_t* width, int32_t* height) = 0;
    virtual void ActivateDisplay(const void* display, int32_t* width, int32_t* height) = 0;
    // Delivers the platform notifications that arrived since the last frame.
    virtual void UpdatePlatformNotifications() = 0;
};

class NullPlayerShell : public PlayerShell
{
public:
    void NotifyFramerateChange(int32_t) override {}
    int32_t GetDisplayCount() override { return 1; }
    bool IsDisplayRendered(int32_t display) override { return display == 0; }
    void GetDisplaySystemExtents(const void*, int32_t*, int32_t*) override {}
    void ActivateDisplay(const void*, int32_t*, int32_t*) override {}
    void UpdatePlatformNotifications() override {}
};

PlayerShell& GetPlayerShell();
// Null restores the Null shell.
void SetPlayerShell(PlayerShell* shell);
