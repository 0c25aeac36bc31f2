#pragma once
// The player loop's step slots: one record of 128 nullable step functions. The loop knows no
// module; each module stores its steps into the slots it owns at start-up (and null to
// switch one off), so a build without a module leaves its slots empty and pays nothing.
// Slots 0 to 114 are called by the loop in a fixed order (7 and 100 excepted); 115 to 127
// are sub-steps called from inside other steps.
//
// Written on the main thread only, before or between frames.
typedef void (*PlayerLoopStep)();

inline constexpr int kPlayerLoopSlotCount = 128;

struct PlayerLoopSlots
{
    PlayerLoopStep steps[kPlayerLoopSlotCount];
};

PlayerLoopSlots& GetPlayerLoopSlots();

// Calls the step in the slot when one is set (how steps call their sub-slots).
inline void CallPlayerLoopSlot(int slot)
{
    if (PlayerLoopStep step = GetPlayerLoopSlots().steps[slot])
        step();
}

// Slots with their own meaning beyond their position in the order.
enum PlayerLoopSlot : int
{
    kPlayerLoopSlotUpdateCanvasesScreenSpace = 116,
    kPlayerLoopSlotUpdateCanvasBatches = 117,
    kPlayerLoopSlotPrepareCanvasRendering = 118,
    kPlayerLoopSlotPrepareCanvasRenderingOverlay = 119,
    // Called by the render step per display, with that display current on the screen
    // manager: the overlay canvases and the immediate-mode GUI repaint of that display.
    kPlayerLoopSlotDrawOverlayCanvases = 120,
    kPlayerLoopSlotGUIRepaint = 121,
    kPlayerLoopSlotBeforeRenderA = 122,
    kPlayerLoopSlotEndOfFrameHook = 123,
    kPlayerLoopSlotBeforeRenderC = 124,
    kPlayerLoopSlotInvokeOnBeforeRender = 125,
    kPlayerLoopSlotBeforeRenderB = 126,
    kPlayerLoopSlotDeleteUnusedTextMeshes = 127,
    // Called by the frame-end step of row 102 when the frame renders.
    kPlayerLoopSlotAfterRender = 100,
};

// The two pre-render step callbacks (sub-slots 122 and 126): the before-render step runs them
// first, and a camera rendered outside the frame's loop runs them before it renders.
inline void RunPreRenderStepCallbacks()
{
    CallPlayerLoopSlot(kPlayerLoopSlotBeforeRenderA);
    CallPlayerLoopSlot(kPlayerLoopSlotBeforeRenderB);
}
