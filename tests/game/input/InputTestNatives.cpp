/*
 * Answers the engine's input, time, screen, camera and animator calls from plain static fields, so
 * a test decides what a script reads. A test writes the fields of TestInput, the script calls the
 * engine API, and the functions registered at the bottom return the current values. The fields are
 * shared by the whole process, so Reset has to run between tests. CallMessage is the other
 * direction: it invokes a method on a script and turns a raised exception into a class name the
 * test can compare.
 */
#include "InputTestNatives.h"

#include "EngineTestWorld.h"
#include "GameTestWorld.h"
#include "api/math/Ray.h"
#include "cilnat/RuntimeApi.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace GameTests
{
using TolvaEngine::Touch;
using TolvaEngine::Vector3;

// These starting values repeat the ones in Reset, so keep both in step, or the first test would
// start from a different state than later ones.
int32_t TestInput::frameCount = 1;
std::vector<Touch> TestInput::touches;
Vector3 TestInput::acceleration;
int32_t TestInput::screenWidth = 800;
std::map<std::string, float> TestInput::deviceAxes;
std::map<std::string, float> TestInput::deviceRawAxes;
std::map<std::string, TestInput::DeviceButton> TestInput::deviceButtons;
Vector3 TestInput::mousePosition;

// This is the 32-bit FNV-1a hash. The arithmetic is unsigned so that overflow wraps, and the final
// cast may give a negative number.
int32_t TestInput::HashOf(const std::string& name)
{
    uint32_t hash = 2166136261u;
    // The cast to uint8_t keeps bytes above 127 from being sign-extended into the upper bits of
    // the hash.
    for (char c : name)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return int32_t(hash);
}

void TestInput::Reset()
{
    frameCount = 1;
    TestTime::Now() = 0.0f;
    touches.clear();
    acceleration = Vector3();
    screenWidth = 800;
    deviceAxes.clear();
    deviceRawAxes.clear();
    deviceButtons.clear();
    mousePosition = Vector3();
    // The clock and the played states are held outside this struct, but they are cleared here too
    // so that one call resets everything.
    PlayedStates().clear();
}

Touch TestInput::MakeTouch(int32_t fingerId, float x, float y, TolvaEngine::TouchPhase phase)
{
    Touch touch;
    touch.m_FingerId = fingerId;
    touch.m_Position = TolvaEngine::Vector2(x, y);
    touch.m_RawPosition = touch.m_Position;
    touch.m_Phase = phase;
    return touch;
}

std::string CallMessage(System::Object* script, const char* message)
{
    ScriptingMethodPtr method = ScriptingFindMethodByName(reinterpret_cast<ScriptingClassPtr>(script->GetClass()), message, 0, 0);
    // A distinct marker, so that a misspelt message cannot pass for a call that raised nothing.
    if (method == nullptr)
        return "<missing>";
    RuntimeException* exception = nullptr;
    RuntimeApiInvoke(method, script, nullptr, &exception);
    return exception != nullptr ? std::string(reinterpret_cast<System::Object*>(exception)->GetClass()->fullName) : std::string();
}

namespace
{
// The cast is unchecked: the argument must be a managed string or null, and null reads as the
// empty name.
std::string NameOf(System::Object* name) { return name == nullptr ? std::string() : static_cast<System::String*>(name)->ToUtf8(); }

int32_t FrameCount() { return TestInput::frameCount; }
int32_t TouchCount() { return int32_t(TestInput::touches.size()); }
// An index outside the list, negative ones included, throws std::out_of_range instead of reading
// stray memory.
void GetTouch(int32_t index, Touch* out) { *out = TestInput::touches.at(size_t(index)); }
void Acceleration(Vector3* out) { *out = TestInput::acceleration; }
int32_t ScreenWidth() { return TestInput::screenWidth; }
// Looking up an unknown name inserts a zero entry, which is where the default answers come from.
// The button queries work the same way.
float GetAxis(System::Object* name) { return TestInput::deviceAxes[NameOf(name)]; }
float GetAxisRaw(System::Object* name) { return TestInput::deviceRawAxes[NameOf(name)]; }
bool GetButton(System::Object* name) { return TestInput::deviceButtons[NameOf(name)].held; }
bool GetButtonDown(System::Object* name) { return TestInput::deviceButtons[NameOf(name)].down; }
bool GetButtonUp(System::Object* name) { return TestInput::deviceButtons[NameOf(name)].up; }
void MousePosition(Vector3* out) { *out = TestInput::mousePosition; }
// The camera argument and the pixel's z are ignored. The ray starts at z = -10 and points along
// +z, so it meets the plane z = 0 after 10 units.
void ScreenPointToRay(System::Object*, Vector3* position, TolvaEngine::Ray* out)
{
    const Vector3 origin(position->x / TestInput::kPixelsPerUnit, position->y / TestInput::kPixelsPerUnit, -10.0f);
    *out = TolvaEngine::Ray(origin, Vector3(0.0f, 0.0f, 1.0f));
}
int32_t StringToHash(System::Object* name) { return TestInput::HashOf(NameOf(name)); }

// The casts discard the signatures, so the compiler cannot check them: each function must take and
// return exactly what the managed side expects for that name. Vectors, touches and rays go back
// through an out pointer.
const EngineTests::TestNatives gInputNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_frameCount", reinterpret_cast<void*>(&FrameCount));
    ScriptingRegisterInternalCall("TolvaEngine.Input::get_touchCount", reinterpret_cast<void*>(&TouchCount));
    ScriptingRegisterInternalCall("TolvaEngine.Input::INTERNAL_CALL_GetTouch", reinterpret_cast<void*>(&GetTouch));
    ScriptingRegisterInternalCall("TolvaEngine.Input::INTERNAL_get_acceleration", reinterpret_cast<void*>(&Acceleration));
    ScriptingRegisterInternalCall("TolvaEngine.Screen::get_width", reinterpret_cast<void*>(&ScreenWidth));
    ScriptingRegisterInternalCall("TolvaEngine.Input::GetAxis", reinterpret_cast<void*>(&GetAxis));
    ScriptingRegisterInternalCall("TolvaEngine.Input::GetAxisRaw", reinterpret_cast<void*>(&GetAxisRaw));
    ScriptingRegisterInternalCall("TolvaEngine.Input::GetButton", reinterpret_cast<void*>(&GetButton));
    ScriptingRegisterInternalCall("TolvaEngine.Input::GetButtonDown", reinterpret_cast<void*>(&GetButtonDown));
    ScriptingRegisterInternalCall("TolvaEngine.Input::GetButtonUp", reinterpret_cast<void*>(&GetButtonUp));
    ScriptingRegisterInternalCall("TolvaEngine.Input::INTERNAL_get_mousePosition", reinterpret_cast<void*>(&MousePosition));
    ScriptingRegisterInternalCall("TolvaEngine.Camera::INTERNAL_CALL_ScreenPointToRay", reinterpret_cast<void*>(&ScreenPointToRay));
    ScriptingRegisterInternalCall("TolvaEngine.Animator::StringToHash", reinterpret_cast<void*>(&StringToHash));
});
} // namespace
} // namespace GameTests
