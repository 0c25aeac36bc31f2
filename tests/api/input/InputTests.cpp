// The input class, the touch record, the on-screen keyboard and the cursor over recording
// natives: what each wrapper hands its binding and what it makes of the answer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/RecordingNatives.h"
#include "api/input/Cursor.h"
#include "api/input/Input.h"
#include "api/input/TouchScreenKeyboard.h"

using namespace ApiTests;
using namespace TolvaEngine;

namespace
{
// The engine's side of the touches: the records GetTouch hands out, and how often the count
// was asked for.
struct TouchWorld
{
    // Both natives for touches answer from this list: its size is the count and its elements are
    // the records.
    std::vector<Touch> touches;
    int countReads = 0;
    // The flag is set with |=, so one record that was not cleared is enough to keep it true for
    // the rest of the test.
    bool receivedDirtyRecord = false;
    // The default, 8, is one of the codes for which get_isSupported is expected to be true.
    int32_t platform = 8;
    void* keyboard = nullptr;
};
TouchWorld& World()
{
    // The world is built on first use, so it does not depend on the order in which static objects
    // are initialised.
    static TouchWorld world;
    return world;
}

// The size must not exceed the 128 bytes of the zero block. The largest record passed here is
// Touch with its 68 bytes.
bool IsZero(const void* bytes, size_t size)
{
    static const unsigned char zeroes[128] = {};
    return std::memcmp(bytes, zeroes, size) == 0;
}

// The fields are written by byte offset, the way the engine fills the record. Offsets 36 and 40
// are those of m_Phase and m_Type, which the layout test checks by name.
Touch MakeTouch(int32_t fingerId, float x, int32_t phase, int32_t type)
{
    Touch touch;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&touch);
    // Copying with memcpy avoids writing an int or float through a pointer of another type.
    std::memcpy(bytes + 0, &fingerId, 4);
    std::memcpy(bytes + 4, &x, 4);
    std::memcpy(bytes + 36, &phase, 4);
    std::memcpy(bytes + 40, &type, 4);
    return touch;
}

// The three key natives answer by different rules: true for 97 only, never true, and always true.
// A wrapper that called the wrong one would show in the log as well as in its result.
bool NativeGetKeyInt(int32_t key)
{
    Record(Format("GetKeyInt %d", key));
    return key == 97;
}
bool NativeGetKeyDownInt(int32_t key)
{
    Record(Format("GetKeyDownInt %d", key));
    return false;
}
bool NativeGetKeyUpInt(int32_t key)
{
    Record(Format("GetKeyUpInt %d", key));
    return true;
}
int32_t NativeTouchCount()
{
    // Reads of the count go into a counter and not into the log, so the log holds nothing but the
    // GetTouch calls.
    ++World().countReads;
    return int32_t(World().touches.size());
}
void NativeGetTouch(int32_t index, Touch* result)
{
    Record(Format("GetTouch %d", index));
    // The check must come before the record is written, as afterwards the bytes would be those of
    // the touch. An index outside the list makes at() throw.
    World().receivedDirtyRecord |= !IsZero(result, sizeof(Touch));
    *result = World().touches.at(size_t(index));
}
// The struct getters check that they were handed a cleared local, then write their value.
// (The mouse position and buttons belong to the mouse-event tests.)
void NativeScrollDelta(Vector2* result)
{
    Record(IsZero(result, sizeof(*result)) ? "scrollDelta cleared" : "scrollDelta dirty");
    *result = Vector2(0, -1);
}
void NativeAcceleration(Vector3* result)
{
    Record(IsZero(result, sizeof(*result)) ? "acceleration cleared" : "acceleration dirty");
    *result = Vector3(0, -1, 0);
}
void NativeSetCompositionCursorPos(Vector2* position)
{
    Record(Format("compositionCursorPos %g %g", double(position->x), double(position->y)));
}
int32_t NativePlatform()
{
    return World().platform;
}
void NativeKeyboardCreate(TouchScreenKeyboard* self, TouchScreenKeyboard_InternalConstructorHelperArguments* arguments,
                          System::String* text, System::String* placeholder)
{
    // Both strings are dereferenced, so the Open forms without a placeholder have to pass an empty
    // string and not null.
    Record(Format("keyboard type=%u autocorrection=%u multiline=%u secure=%u alert=%u text=%s placeholder='%s'",
                  arguments->keyboardType, arguments->autocorrection, arguments->multiline, arguments->secure, arguments->alert,
                  text->ToUtf8().c_str(), placeholder->ToUtf8().c_str()));
    // The natives here only test this pointer for null, so any address that is not null can stand
    // for a keyboard.
    self->m_Ptr = &World();
}
// The engine's keyboard: frees once, then answers as for a missing keyboard.
void NativeKeyboardDestroy(TouchScreenKeyboard* self)
{
    // The entry is chosen before the pointer is cleared. The first call therefore logs "keyboard
    // freed" and later ones "keyboard none".
    Record(self->m_Ptr != nullptr ? "keyboard freed" : "keyboard none");
    self->m_Ptr = nullptr;
}
System::Object* NativeKeyboardText(TouchScreenKeyboard* self)
{
    return System::String::New(self->m_Ptr != nullptr ? "typed" : "").Get();
}
void NativeSelection(TouchScreenKeyboard*, int32_t* start, int32_t* length)
{
    // The incoming values are logged before they are overwritten, which shows what the wrapper
    // passed in.
    Record(Format("selection %d %d", *start, *length));
    *start = 2;
    *length = 5;
}
int32_t NativeLockState()
{
    return 2;
}

class ApiInput : public testing::Test
{
public:
    static void SetUpTestSuite()
    {
        // Registered by full signature: a wrapper with another signature would not find it.
        RegisterNative("TolvaEngine.Input::GetKeyInt(System.Int32)", &NativeGetKeyInt);
        RegisterNative("TolvaEngine.Input::GetKeyDownInt(System.Int32)", &NativeGetKeyDownInt);
        RegisterNative("TolvaEngine.Input::GetKeyUpInt(System.Int32)", &NativeGetKeyUpInt);
        RegisterNative("TolvaEngine.Input::get_touchCount()", &NativeTouchCount);
        RegisterNative("TolvaEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,TolvaEngine.Touch&)", &NativeGetTouch);
        RegisterNative("TolvaEngine.Input::INTERNAL_get_mouseScrollDelta(TolvaEngine.Vector2&)", &NativeScrollDelta);
        RegisterNative("TolvaEngine.Input::INTERNAL_get_acceleration(TolvaEngine.Vector3&)", &NativeAcceleration);
        RegisterNative("TolvaEngine.Input::INTERNAL_set_compositionCursorPos(TolvaEngine.Vector2&)", &NativeSetCompositionCursorPos);
        // This one is registered by its name alone, without a parameter list.
        RegisterNative("TolvaEngine.Application::get_platform", &NativePlatform);
        RegisterNative("TolvaEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(TolvaEngine."
                       "TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)",
                       &NativeKeyboardCreate);
        RegisterNative("TolvaEngine.TouchScreenKeyboard::Destroy()", &NativeKeyboardDestroy);
        RegisterNative("TolvaEngine.TouchScreenKeyboard::get_text()", &NativeKeyboardText);
        RegisterNative("TolvaEngine.TouchScreenKeyboard::GetSelectionInternal(System.Int32&,System.Int32&)", &NativeSelection);
        RegisterNative("TolvaEngine.Cursor::get_lockState()", &NativeLockState);
    }
    void SetUp() override
    {
        NativeLog().clear();
        // A new world for each test resets the touches, the counters and the platform, so no test
        // sees what an earlier one set.
        World() = TouchWorld();
    }
};

TEST_F(ApiInput, KeysTravelAsTheirKeyCodeIntegers)
{
    EXPECT_TRUE(Input::GetKey(KeyCode::A));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Mouse6));
    // The value 669 is cast to the enum and must arrive unchanged, so the wrapper may neither
    // clamp nor reject it. KeyCode::None below is passed on as 0 too and not answered without
    // asking the engine.
    EXPECT_TRUE(Input::GetKeyUp(KeyCode(669)));
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"GetKeyInt 97", "GetKeyDownInt 329", "GetKeyUpInt 669", "GetKeyInt 0"}));
}

TEST_F(ApiInput, TouchRecordLayoutIsTheEnginesSlot)
{
    cilnat::ClassInfo* klass = cilnat::ClassOf<Touch>();
    // The last of the 14 fields starts at 64 and takes 4 bytes, which gives 68 with no padding at
    // the end. An array of touches has the same stride.
    EXPECT_EQ(klass->valueSize, 68);
    // Registered offsets count the 16-byte box header.
    std::vector<std::pair<std::string, int32_t>> offsets;
    // A field registered at 52, for example, comes out as 36, the offset that MakeTouch writes to.
    for (const cilnat::FieldInfo* field : klass->fields)
        offsets.emplace_back(field->name, field->offset - 16);
    ASSERT_EQ(offsets.size(), 14u);
    EXPECT_EQ(offsets[0], (std::pair<std::string, int32_t>{"m_FingerId", 0}));
    EXPECT_EQ(offsets[5].second, 32);
    EXPECT_EQ(offsets[6], (std::pair<std::string, int32_t>{"m_Phase", 36}));
    EXPECT_EQ(offsets[7], (std::pair<std::string, int32_t>{"m_Type", 40}));
    EXPECT_EQ(offsets[13].second, 64);

    // The phase 3 must read as Ended and the type 2 as Stylus. 12.5 has an exact float value, so
    // the position can be compared without a tolerance.
    const Touch pencil = MakeTouch(7, 12.5f, 3, 2);
    EXPECT_EQ(pencil.get_fingerId(), 7);
    EXPECT_EQ(pencil.get_position().x, 12.5f);
    EXPECT_EQ(pencil.get_phase(), TouchPhase::Ended);
    EXPECT_EQ(pencil.get_type(), TouchType::Stylus);
    EXPECT_EQ(MakeTouch(1, 0, 0, 0).get_type(), TouchType::Direct);
}

TEST_F(ApiInput, TouchesReadTheCountOnceAndMakeANewArrayEveryCall)
{
    // Without touches the result is an empty array and not null, and the engine is asked for the
    // count but for no record.
    Ref<cilnat::Array<Touch>> none = Input::get_touches();
    ASSERT_NE(none.Get(), nullptr);
    EXPECT_EQ(none->Length(), 0);
    EXPECT_EQ(World().countReads, 1);
    EXPECT_TRUE(NativeLog().empty());

    World().touches = {MakeTouch(10, 1, 0, 0), MakeTouch(11, 2, 1, 0), MakeTouch(12, 3, 2, 2)};
    World().countReads = 0;
    Ref<cilnat::Array<Touch>> touches = Input::get_touches();
    EXPECT_EQ(World().countReads, 1);
    ASSERT_EQ(touches->Length(), 3);
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"GetTouch 0", "GetTouch 1", "GetTouch 2"}));
    // Comparing whole records byte by byte also covers the fields that have no check of their own.
    // Each touch must be the same from the array, from GetTouch and in the engine's list.
    for (int32_t i = 0; i < 3; ++i)
    {
        const Touch single = Input::GetTouch(i);
        EXPECT_EQ(std::memcmp(&(*touches)[i], &single, sizeof(Touch)), 0) << i;
        EXPECT_EQ(std::memcmp(&single, &World().touches[size_t(i)], sizeof(Touch)), 0) << i;
    }
    EXPECT_FALSE(World().receivedDirtyRecord);
    // The list has not changed, yet a second array is made. A caller may therefore keep or alter
    // the one it got without affecting later calls.
    Ref<cilnat::Array<Touch>> again = Input::get_touches();
    EXPECT_NE(again.Get(), touches.Get());
}

TEST_F(ApiInput, StructGettersHandTheEngineClearedLocals)
{
    EXPECT_EQ(Input::get_mouseScrollDelta(), Vector2(0, -1));
    EXPECT_EQ(Input::get_acceleration(), Vector3(0, -1, 0));
    Input::set_compositionCursorPos(Vector2(5, 6));
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"scrollDelta cleared", "acceleration cleared",
                                                     "compositionCursorPos 5 6"}));
    // Bindings nobody registered raise rather than answer.
    System::Exception* e = CatchManaged([] { Input::GetAxis(System::String::New("Horizontal")); });
    EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
}

TEST_F(ApiInput, KeyboardIsSupportedExactlyOnTheTouchPlatforms)
{
    // The range includes a negative code and the neighbours of each supported one, so a range
    // check in place of single values would fail. As the platform changes on every pass, an answer
    // remembered from an earlier pass would fail as well.
    for (int32_t code = -1; code <= 40; ++code)
    {
        World().platform = code;
        const bool expected = code == 8 || code == 11 || code == 23 || code == 26 || code == 30 || code == 31 || code == 32;
        EXPECT_EQ(TouchScreenKeyboard::get_isSupported(), expected) << code;
    }
}

TEST_F(ApiInput, KeyboardOpenFormsPassTheDocumentedDefaultsAsZeroAndOne)
{
    Ref<System::String> text = System::String::New("hi");
    // The shortest form gives only text, type, autocorrection and multiline. Secure and alert then
    // arrive as 0 and the placeholder as an empty string.
    TouchScreenKeyboard::Open(text, TouchScreenKeyboardType::Default, true, false);
    TouchScreenKeyboard::Open(text, TouchScreenKeyboardType::URL, false, true, true);
    TouchScreenKeyboard::Open(text, TouchScreenKeyboardType::EmailAddress, true, true, true, true, System::String::New("name"));
    EXPECT_EQ(NativeLog(),
              (std::vector<std::string>{
                  "keyboard type=0 autocorrection=1 multiline=0 secure=0 alert=0 text=hi placeholder=''",
                  "keyboard type=3 autocorrection=0 multiline=1 secure=1 alert=0 text=hi placeholder=''",
                  "keyboard type=7 autocorrection=1 multiline=1 secure=1 alert=1 text=hi placeholder='name'"}));
    // The record has five members of 4 bytes each: the keyboard type and the four flags, which
    // travel as whole integers and not as single bytes.
    EXPECT_EQ(cilnat::ClassOf<TouchScreenKeyboard_InternalConstructorHelperArguments>()->valueSize, 20);
}

TEST_F(ApiInput, KeyboardDestroyedTwiceFreesOnceAndThenReadsEmpty)
{
    Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::Open(System::String::New(""), TouchScreenKeyboardType::Default, true, false);
    EXPECT_EQ(Utf8(keyboard->get_text()), "typed");
    EXPECT_EQ(keyboard->get_selection().start, 2);
    EXPECT_EQ(keyboard->get_selection().length, 5);
    // Opening the keyboard and reading its selection have already written to the log, so it is
    // cleared to leave only the Destroy calls.
    NativeLog().clear();
    keyboard->Destroy();
    keyboard->Destroy();
    // The finalizer goes through the same binding as Destroy. It makes the third entry, so it
    // calls the binding even when the keyboard is already freed.
    keyboard->Finalize();
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"keyboard freed", "keyboard none", "keyboard none"}));
    EXPECT_EQ(keyboard->m_Ptr, nullptr);
    EXPECT_EQ(Utf8(keyboard->get_text()), "");
    // The selection's out values start cleared.
    NativeLog().clear();
    keyboard->get_selection();
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"selection 0 0"}));
}

TEST_F(ApiInput, CursorStateComesFromItsBindings)
{
    // The native answers 2, which must come out as Confined. The binding behind get_visible is not
    // registered in this suite, so reading it raises.
    EXPECT_EQ(Cursor::get_lockState(), CursorLockMode::Confined);
    System::Exception* e = CatchManaged([] { Cursor::get_visible(); });
    EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
}
} // namespace
