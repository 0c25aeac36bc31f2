// The rect transform's managed call: a deactivated rect transform tells the core module's
// "SendReapplyDrivenProperties" with its wrapper, and nothing is called while no scripting
// manager is loaded.
#include <gtest/gtest.h>

#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/recttransform/RectTransform.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/services/ScriptingRectTransformCalls.h"
#include "scripting/ScriptingTestSupport.h"
#include "scripting/bindings/BindingTestSupport.h"

using ManagedRectTransform = TolvaEngine::RectTransform;

// Each case runs one activate and deactivate cycle and compares the instance ids that the managed
// fixture noted.
TEST(ScriptingRectTransformCalls, DeactivationReachesTheManagedReapplyWhileScriptsAreLoaded)
{
    InstallScriptingRectTransformCalls();
    GameObject* go = CreateGameObjectWithComponents("Panel", true, {"RectTransform"});
    ASSERT_NE(go, nullptr);
    RectTransform* rect = static_cast<RectTransform*>(go->QueryTransform());
    ASSERT_TRUE(rect->Is<RectTransform>());
    const int32_t id = rect->GetInstanceID();
    struct Case
    {
        const char* name;
        bool scriptsLoaded;
        std::vector<int32_t> reapplied;
    };
    const Case cases[] = {
        {"scripts loaded", true, {id}},
        {"no scripting manager", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoManager* manager = GetMonoManager();
        // An empty slot plays the world without scripts. The manager object itself stays alive and
        // goes back into the slot at the end of the round.
        if (!c.scriptsLoaded)
            SetGameManagerByIndex(kScriptManagerIndex, nullptr);
        ManagedRectTransform::reapplied.clear();
        // Deactivation needs an active object, so each case activates first. With scripts loaded
        // the list must be exactly {id}, so activation may add no entry of its own.
        go->Activate();
        go->Deactivate(kNormalDeactivate);
        EXPECT_EQ(ManagedRectTransform::reapplied, c.reapplied);
        SetGameManagerByIndex(kScriptManagerIndex, manager);
    }
    // The manager is back in its slot by now, so an empty list below comes from the removed calls
    // and not from missing scripts.
    RemoveScriptingRectTransformCalls();
    ManagedRectTransform::reapplied.clear();
    go->Activate();
    go->Deactivate(kNormalDeactivate);
    EXPECT_TRUE(ManagedRectTransform::reapplied.empty());
    // Installed again so that the tests after this one don't find the calls removed.
    InstallScriptingRectTransformCalls();
    DestroyObjectChecked(go);
}
