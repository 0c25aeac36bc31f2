#pragma once
// The fixture of the coroutine, query and service tests: a delayed-call manager driven by a
// test clock, frames run pass by pass as the player loop runs them (early calls, the fixed
// step, Update, the calls after Update, LateUpdate, the calls after LateUpdate, the end of
// the frame), each pass marked in ManagedLog() as "[frame pass]".
#include <functional>
#include <string>
#include <vector>

#include "ServiceTestClasses.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "support/FrameClock.h"


class ServiceTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject* NewGameObject(const char* name = "Thing", bool active = true);
    MonoBehaviour* AddScript(GameObject& go, const char* className);
    // One frame; the hook runs in the Update pass after the update scripts.
    void RunFrame(const std::function<void()>& atUpdate = {});
    void RunFrames(int count);
    // The pass marker logged last before the line ("" when the line is missing).
    static std::string WhereLogged(const std::string& line);
    static size_t CountLogged(const std::string& line);
    static std::vector<std::string> TakeLog();

    FrameClock m_Clock;
    DelayedCallManager* m_Delayed = nullptr;
    std::vector<int32_t> m_Objects;
    int32_t m_LiveCoroutinesAtStart = 0;
    // Script assets alive before the test: the ones a test makes (a script asset class used
    // from code gets one) go at tear-down.
    std::vector<int32_t> m_ScriptsAtStart;
};

// The same world with the game running, as destruction by script requires.
class RunningServiceTest : public ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        SetIsGameWorldRunning(true);
    }
    void TearDown() override
    {
        SetIsGameWorldRunning(false);
        ServiceTest::TearDown();
    }
};
