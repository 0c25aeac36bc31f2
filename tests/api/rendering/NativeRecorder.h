#pragma once
// The rendering and 3D physics tests' stand-ins for natives the engine does not register yet:
// each records its call as one line of text in Calls() and answers from Answers(). The lines
// name the binding after its class and give the arguments; objects appear as "#<address>".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ApiTestSupport.h"
#include "support/ManagedRaise.h"
#include "api/math/Color.h"
#include "api/math/Vector4.h"
#include "cilnat/System/Array.h"

namespace RenderingTests
{
using cilnat::Ref;

std::vector<std::string>& Calls();

// What the recording natives answer. Kept in static storage, which the collector scans.
struct Answers
{
    bool canAccess = true;
    bool hasChannel = true;
    int32_t subMeshCount = 2;
    System::Object* channelArray = nullptr;  // what GetAllocArrayFromChannelImpl gives
    bool writeResults = true;                // struct getters write their result
    TolvaEngine::Vector4 vector4{2.0f, 3.0f, 0.5f, 0.25f};
    TolvaEngine::Color color{0.25f, 0.5f, 0.75f, 1.0f};
    int32_t width = 16;
    int32_t height = 16;
    bool hit = true;
    System::Object* hits = nullptr;  // what RaycastAll gives
    System::Object* hitCollider = nullptr;
};
Answers& Answer();

// "#<address>" of an object, "null" for none.
std::string Id(const void* object);
std::string Id(const Ref<System::Object>& object);
using ApiTests::Format;

// Registers the recording natives (once) by the names the scripting bridge will use.
void RegisterRecordingNatives();

class NativeTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterRecordingNatives(); }
    void SetUp() override
    {
        Calls().clear();
        Answer() = Answers{};
    }
    void TearDown() override { Answer() = Answers{}; }
};
} // namespace RenderingTests
