// The display list the engine replaces and announces, and the per-display size queries, over
// recording natives.
#include <gtest/gtest.h>

#include "api/RecordingNatives.h"
#include "api/display/Display.h"

using namespace ApiTests;
using namespace TolvaEngine;

namespace
{
using DisplayArray = cilnat::Array<Ref<Display>>;
using HandleArray = cilnat::Array<void*>;

// The number is a tag in pointer form that the recording natives cast back and compute with. It is
// not dereferenced here, so Handle(3) gives a rendering width of 30.
void* Handle(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

// The engine writes nothing for a null handle; a real one is 10 wide per unit of handle.
void NativeRenderingExt(void* display, int32_t* width, int32_t* height)
{
    // The sizes are logged before they are written, so the log holds what the caller passed in and
    // shows whether it cleared its locals.
    Record(Format("rendering %p %d %d", display, *width, *height));
    if (display != nullptr)
    {
        *width = int32_t(reinterpret_cast<uintptr_t>(display)) * 10;
        *height = 7;
    }
}
void NativeSystemExt(void* display, int32_t* width, int32_t* height)
{
    Record(Format("system %p %d %d", display, *width, *height));
    if (display != nullptr)
    {
        *width = 20;
        *height = int32_t(reinterpret_cast<uintptr_t>(display)) * 100;
    }
}
// Both outputs derive from the integers that arrive, and the return value becomes the vector's z,
// so one result shows how the arguments were converted and where each value went.
int32_t NativeRelativeMouseAt(int32_t x, int32_t y, int32_t* relativeX, int32_t* relativeY)
{
    Record(Format("relative %d %d %d %d", x, y, *relativeX, *relativeY));
    *relativeX = x + 1;
    *relativeY = y - 1;
    return 2;
}

RuntimeException* Recreate(Ref<HandleArray> handles)
{
    // The argument is the managed array reference itself, so a null Ref reaches the method as a
    // null argument. An exception comes back as the return value instead of unwinding through the
    // test.
    void* args[] = {handles.Get()};
    return InvokeStatic(Display::StaticClass(), "RecreateDisplayList", args);
}
RuntimeException* FireDisplaysUpdated()
{
    return InvokeStatic(Display::StaticClass(), "FireDisplaysUpdated", nullptr);
}

std::string RaisedClassName(RuntimeException* e)
{
    return ApiTests::ClassNameOf(reinterpret_cast<System::Exception*>(e));
}

class ApiDisplay : public testing::Test
{
public:
    static void SetUpTestSuite()
    {
        RegisterNative("TolvaEngine.Display::GetRenderingExtImpl", &NativeRenderingExt);
        RegisterNative("TolvaEngine.Display::GetSystemExtImpl", &NativeSystemExt);
        RegisterNative("TolvaEngine.Display::RelativeMouseAtImpl", &NativeRelativeMouseAt);
    }
    // The natives share one log and the tests compare it whole, so it has to be empty when a test
    // starts.
    void SetUp() override { NativeLog().clear(); }
};

// One test: the class's static state goes from fresh to replaced in this order.
TEST_F(ApiDisplay, ListStartsWithAPlaceholderAndIsReplacedWholeOrNotAtAll)
{
    // Nothing earlier in the process may have recreated the list, because the placeholder is
    // expected to be still in the static field.
    Ref<DisplayArray> fresh = Display::displayList.Get();
    ASSERT_EQ(fresh->Length(), 1);
    Ref<Display> placeholder = (*fresh)[0];
    EXPECT_EQ(Display::mainDisplay.Get().Get(), placeholder.Get());
    EXPECT_EQ(placeholder->nativeDisplay, nullptr);
    EXPECT_EQ(placeholder->get_renderingWidth(), 0);
    EXPECT_EQ(placeholder->get_renderingHeight(), 0);
    EXPECT_EQ(placeholder->get_systemWidth(), 0);
    EXPECT_EQ(placeholder->get_systemHeight(), 0);
    // Each size asks its binding with cleared locals.
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"rendering (nil) 0 0", "rendering (nil) 0 0", "system (nil) 0 0",
                                                     "system (nil) 0 0"}));
    EXPECT_EQ(FireDisplaysUpdated(), nullptr);

    Ref<HandleArray> handles = HandleArray::New(2);
    (*handles)[0] = Handle(3);
    (*handles)[1] = Handle(4);
    ASSERT_EQ(Recreate(handles), nullptr);
    Ref<DisplayArray> list = Display::displayList.Get();
    ASSERT_EQ(list->Length(), 2);
    EXPECT_NE((*list)[0].Get(), placeholder.Get());
    EXPECT_NE((*list)[1].Get(), placeholder.Get());
    EXPECT_EQ(Display::mainDisplay.Get().Get(), (*list)[0].Get());
    EXPECT_EQ((*list)[0]->nativeDisplay, Handle(3));
    EXPECT_EQ((*list)[1]->nativeDisplay, Handle(4));
    // 3 times 10 gives 30 here and 4 times 100 gives 400 on the next line, so each display passes
    // its own handle.
    EXPECT_EQ((*list)[0]->get_renderingWidth(), 30);
    EXPECT_EQ((*list)[1]->get_systemHeight(), 400);

    // Neither an empty nor a null list changes anything.
    EXPECT_EQ(RaisedClassName(Recreate(HandleArray::New(0))), "System.IndexOutOfRangeException");
    EXPECT_EQ(RaisedClassName(Recreate(nullptr)), "System.NullReferenceException");
    // Comparing references shows that the failed calls left the very same array in place, not a
    // new one with equal contents.
    EXPECT_EQ(Display::displayList.Get().Get(), list.Get());
    EXPECT_EQ(Display::mainDisplay.Get().Get(), (*list)[0].Get());

    int calls = 0;
    // The callback captures a local by reference, so it is taken out of the static field before
    // the test returns; a later raise would otherwise touch a dead counter.
    Display::displaysUpdated = Display::DisplaysUpdatedCallback::New([&calls] { ++calls; });
    EXPECT_EQ(FireDisplaysUpdated(), nullptr);
    EXPECT_EQ(calls, 1);
    Display::displaysUpdated = nullptr;
}

TEST_F(ApiDisplay, RelativeMouseAtTruncatesTowardZero)
{
    // 10.9 becomes 10 and -3.7 becomes -3, where rounding down would give -4. The native then
    // answers 10 + 1 = 11, -3 - 1 = -4 and its return value 2 as z.
    const Vector3 relative = Display::RelativeMouseAt(Vector3(10.9f, -3.7f, 5.0f));
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"relative 10 -3 0 0"}));
    EXPECT_EQ(relative.x, 11.0f);
    EXPECT_EQ(relative.y, -4.0f);
    EXPECT_EQ(relative.z, 2.0f);
}
} // namespace
