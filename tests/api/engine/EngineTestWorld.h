#pragma once
// The engine-object tests' world: the script API's module images over the running scripting
// bridge, with its registered bindings, and real engine objects made through them. Bindings
// that no family registers yet are stood in for by recording natives registered through the
// bridge's own registration call; what they saw is in Recorded().
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ManagedRaise.h"
#include "api/objects/GameObject.h"
#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine
{
class RectTransform;
}

namespace EngineTests
{
using cilnat::Ref;

struct Recorded
{
    struct LogCall
    {
        int32_t type;
        std::string text;
        System::Object* context;
    };
    std::vector<LogCall> logs;
    std::vector<std::string> loggedExceptions;  // class name ": " message
    std::vector<std::string> console;
    std::vector<std::vector<std::string>> unhandled;  // type name, message, stack trace
    std::vector<std::string> addedTypes;
    // The add-component binding records each request and adds nothing, unless a test sets
    // this for code that must add components (the engine's binding then adds them).
    bool addsComponents = false;
    struct Query
    {
        bool typed, recursive, includeInactive, upwards, withList;
        bool operator==(const Query&) const = default;
    };
    std::vector<Query> queries;
    std::vector<std::pair<std::string, int32_t>> messages;  // method name, options
    int32_t instanceIDOffsetCalls = 0;
    int32_t fastPathCalls = 0;
    float lineStart[3] = {};
    float lineEnd[3] = {};
    bool lineDepthTest = false;
    void Clear();
};
Recorded& Record();

// A managed string's text, "<null>" for null.
std::string Text(Ref<System::String> s);
Ref<System::String> Str(const char* text);

using testsupport::Catch;
using testsupport::Raised;

// What a test file adds to the world, as a static object of the file: engine classes, natives registered once
// the bridge is up (to wrap or stand in for bindings before any call resolves them), and
// script classes registered into the test scripts' image "TestScripts.dll".
struct TestNatives
{
    explicit TestNatives(void (*registerNatives)());
};
struct TestScripts
{
    explicit TestScripts(void (*registerScripts)(cilnat::ImageBuilder& image));
};
// Engine classes of a test file, registered with the world's own classes.
struct TestClasses
{
    explicit TestClasses(void (*registerClasses)());
};
// A library image a test program adds to the world (the UI library's, say): registered after
// the script API's module images and named in the script manager's assembly list.
struct TestImage
{
    TestImage(const char* assembly, void (*registerImage)());
};

// A live game object made through the create binding; destroyed by the fixture's TearDown,
// as is every other game object and material made while the test ran (clones, pool copies,
// objects built in code, material copies the scripts made).
class EngineTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    Ref<TolvaEngine::GameObject> NewGameObject(const char* name);
    // A live game object made with a RectTransform in place of its Transform; its rect transform.
    Ref<TolvaEngine::RectTransform> NewRectTransform(const char* name);

    std::vector<int32_t> m_Made;

private:
    // The game objects and materials alive when the test began, by instance ID, sorted.
    std::vector<int32_t> m_Before;
};
} // namespace EngineTests
