// Fuzz target: a test run's input script, read and checked as the player reads it at
// start-up. A script that reads has its events in frame order, every touch begun before it
// moves or ends, and its values within the ranges the reader promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "apple/UITouch.h"
#include "shell/testdriver/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    InputScript script;
    std::string problem;
    if (!ParseInputScript(text, script, problem))
    {
        if (problem.empty() || !script.events.empty())
            abort();
        return 0;
    }
    int32_t frame = 1;
    std::map<int32_t, bool> down;
    for (const InputScriptEvent& e : script.events)
    {
        if (e.frame < frame || e.frame > 1000000)
            abort();
        frame = e.frame;
        if (e.kind == InputScriptEvent::kTouch)
        {
            const bool begins = e.phase == UITouch::kBegan;
            if (e.frame < 2 || e.touchId < 0 || e.touchId > 127 || begins == down[e.touchId])
                abort();
            down[e.touchId] = begins || e.phase == UITouch::kMoved;
        }
        if (e.kind == InputScriptEvent::kJoystick && (e.x < -1 || e.x > 1 || e.y < -1 || e.y > 1))
            abort();
    }
    return 0;
}
