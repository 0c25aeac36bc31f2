// The player-loop slots the modules fill: no two owners share a slot, and none takes one of
// the player's own steps, since the later writer would silently drop the other's step.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "animation/legacy/Animation.h"
#include "animation/playables/PlayableGraphManager.h"
#include "audio/module/AudioModule.h"
#include "camera/wind/SpeedTreeWindManager.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/renderer/SortingGroupRegistry.h"
#include "graphics/sprites/SpriteAtlasManager.h"
#include "lighting/gi/EnlightenRuntime.h"
#include "online/analytics/TolvaConnectModule.h"
#include "online/cloud/CloudWebServicesManager.h"
#include "online/web/WebRequestModule.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/loop/PlayerLoopSteps.h"
#include "player/platform/ShellGameCenter.h"
#include "text/canvas/CanvasRendering.h"

namespace
{
// One claim on a slot; the owner's text serves only to name the row in failure messages.
struct SlotOwner
{
    const char* owner;
    int slot;
};

// This list is kept by hand: a module's slot is compared with the others only if it has a row
// here. The constants come from the modules' own headers, so a changed number is picked up without
// an edit.
const SlotOwner kModuleSlots[] = {
    {"audio fixed update", kPlayerLoopSlotAudioFixedUpdate},
    {"audio update", kPlayerLoopSlotAudioUpdate},
    {"audio before-render update", kPlayerLoopSlotVideoPlaybackFrameStep},
    {"playables frame time", kPlayablesSampleFrameTimeSlot},
    {"playables fixed time", kPlayablesSampleFixedTimeSlot},
    {"playables phase 0", kPlayablesPhase0Slot},
    {"playables phase 1", kPlayablesPhase1Slot},
    {"playables phase 2", kPlayablesPhase2Slot},
    {"playables phase 3", kPlayablesPhase3Slot},
    {"playables phase 4", kPlayablesPhase4Slot},
    {"playables deferred evaluation", kPlayablesDeferredEvaluationSlot},
    {"playables phase 5", kPlayablesPhase5Slot},
    {"playables phase 6", kPlayablesPhase6Slot},
    {"legacy animation fixed", kPlayerLoopSlotLegacyAnimationFixed},
    {"legacy animation frame", kPlayerLoopSlotLegacyAnimationFrame},
    {"wind zones", kSpeedTreeWindSlot},
    {"renderer frame index", kPlayerLoopSlotRendererFrameIndex},
    {"sorting groups", kPlayerLoopSlotSortingGroups},
    {"sprite atlas requests", kPlayerLoopSlotSpriteAtlasRequests},
    {"real-time GI", kPlayerLoopSlotEnlightenRuntime},
    {"connect client update", kPlayerLoopSlotConnectClientUpdate},
    {"analytics", kPlayerLoopSlotAnalyticsStep},
    {"cloud web services", kPlayerLoopSlotCloudWebServices},
    {"web requests", kPlayerLoopSlotWebRequestUpdate},
    {"Game Center results", kPlayerLoopSlotGameCenter},
    {"canvas root rectangles", UI::kPlayerLoopSlotCanvasRootRectangles},
    {"canvas root rectangles after the late updates", UI::kPlayerLoopSlotCanvasRootRectanglesAfterLateUpdate},
    {"canvas camera placement", kPlayerLoopSlotUpdateCanvasesScreenSpace},
    {"canvas batches", kPlayerLoopSlotUpdateCanvasBatches},
    {"canvas rendering", kPlayerLoopSlotPrepareCanvasRendering},
    {"canvas overlay rendering", kPlayerLoopSlotPrepareCanvasRenderingOverlay},
    {"overlay canvases", kPlayerLoopSlotDrawOverlayCanvases},
    {"GUI repaint", kPlayerLoopSlotGUIRepaint},
    {"text mesh clean-up", kPlayerLoopSlotDeleteUnusedTextMeshes},
};
} // namespace

TEST(PlayerLoopSlotOwners, EveryModuleSlotHasOneOwnerAndIsNotThePlayers)
{
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    // The slot table is global, so its contents are copied here and put back after the loop.
    const PlayerLoopSlots saved = slots;
    // Starting from an empty table means that a step found below was written by
    // RegisterPlayerLoopSubsystemSlots, and not by a module registered earlier in the process.
    slots = PlayerLoopSlots{};
    RegisterPlayerLoopSubsystemSlots();

    // Maps each slot to the first row that claimed it.
    std::map<int, std::string> owners;
    for (const SlotOwner& s : kModuleSlots)
    {
        SCOPED_TRACE(s.owner);
        // These two bounds are assertions because the slot indexes the steps array right after;
        // going on with a bad value would read outside it.
        ASSERT_GE(s.slot, 0);
        ASSERT_LT(s.slot, kPlayerLoopSlotCount);
        EXPECT_EQ(slots.steps[s.slot], nullptr) << "slot " << s.slot << " is one of the player's own steps";
        // emplace leaves an existing entry alone and returns it, so the message can name the
        // earlier owner. If "wind zones" and "analytics" both had slot 12, the analytics row would
        // fail with "slot 12 is also filled by wind zones".
        const auto [it, inserted] = owners.emplace(s.slot, s.owner);
        EXPECT_TRUE(inserted) << "slot " << s.slot << " is also filled by " << it->second;
    }
    slots = saved;
}
