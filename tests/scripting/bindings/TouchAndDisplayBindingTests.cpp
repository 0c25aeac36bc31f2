// The touch, acceleration and display-size bindings over the player's touch input and shell.
#include <cstdint>
#include <vector>

#include "core/math/Vector3f.h"
#include "player/platform/PlayerShell.h"
#include "player/platform/TouchInput.h"
#include "scripting/bindings/BindingTestSupport.h"

using namespace BindingTests;

namespace
{
// Its answers depend only on its fields and the index, so a test steers the bindings by setting
// count, multiTouch or mouse before calling them.
class TwoTouches : public NullTouchInput
{
public:
    uint32_t GetTouchCount() override { return count; }
    bool GetTouch(uint32_t index, Touch& out) override
    {
        // The limit is fixed at two and does not follow count: raising count to 3 makes index 2
        // countable while this call still returns false.
        if (index >= 2)
            return false;
        out = Touch();
        out.touchId = index;
        // The position carries the index, so record 1 sits at (10, 5) and a binding that dropped
        // its index argument would give x = 0.
        out.position = Vector2f(float(index) * 10, 5);
        out.phase = Touch::kMoved;
        return true;
    }
    bool IsMultipleTouchEnabled() override { return multiTouch; }
    void SetMultipleTouchEnabled(bool enabled) override { multiTouch = enabled; }
    Vector3f GetAcceleration() override { return Vector3f(0.5f, -1, 0.25f); }
    bool IsMousePresent() override { return mouse; }
    bool multiTouch = false;
    bool mouse = false;
    // More than the two records it can give: a slot it counts but cannot copy.
    uint32_t count = 2;
};

class SizedShell : public NullPlayerShell
{
public:
    void GetDisplaySystemExtents(const void* display, int32_t* width, int32_t* height) override
    {
        asked.push_back(display);
        *width = 1920;
        *height = 1080;
    }
    void ActivateDisplay(const void* display, int32_t* width, int32_t* height) override
    {
        asked.push_back(display);
        *width = 960;
        *height = 540;
    }
    // Display keys in call order, from both methods; they are kept for comparison by address and
    // not dereferenced.
    std::vector<const void*> asked;
};

class TouchAndDisplayBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        // The setters receive pointers to fixture members, so TearDown has to clear them before
        // the fixture is destroyed, or they would dangle.
        SetTouchInput(&touches);
        SetPlayerShell(&shell);
    }
    void TearDown() override
    {
        SetTouchInput(nullptr);
        SetPlayerShell(nullptr);
    }
    TwoTouches touches;
    SizedShell shell;
};

TEST_F(TouchAndDisplayBindings, TouchesAreCopiedAndIndicesOutsideTheCountRaise)
{
    EXPECT_EQ(Binding<int32_t()>("TolvaEngine.Input::get_touchCount()")(), 2);
    auto getTouch = Binding<void(int32_t, Touch*)>("TolvaEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,TolvaEngine.Touch&)");
    Touch touch;
    getTouch(1, &touch);
    EXPECT_EQ(touch.touchId, 1u);
    EXPECT_EQ(touch.position.x, 10.0f);
    EXPECT_EQ(touch.phase, Touch::kMoved);
    // With a count of 2 the valid indices are 0 and 1: 2 is the first one past the end, and -1
    // covers the negative side.
    for (int32_t index : {2, -1})
    {
        const Raised raised = Catch([&] { getTouch(index, &touch); });
        EXPECT_EQ(raised.className, "System.ArgumentException") << index;
        EXPECT_EQ(raised.message, "Index out of bounds.") << index;
    }
    // A slot inside the count that the touch input cannot copy.
    touches.count = 3;
    // Index 2 is now below the count of 3, so it passes the range check, and the false from
    // GetTouch surfaces as a different exception.
    const Raised failed = Catch([&] { getTouch(2, &touch); });
    EXPECT_EQ(failed.className, "TolvaEngine.TolvaException");
    EXPECT_EQ(failed.message, "Internal error.");
}

TEST_F(TouchAndDisplayBindings, MultiTouchAndAccelerationReachTheTouchInput)
{
    auto set = Binding<void(bool)>("TolvaEngine.Input::set_multiTouchEnabled(System.Boolean)");
    auto get = Binding<bool()>("TolvaEngine.Input::get_multiTouchEnabled()");
    set(true);
    EXPECT_TRUE(touches.multiTouch);
    EXPECT_TRUE(get());
    Vector3f acceleration;
    Binding<void(Vector3f*)>("TolvaEngine.Input::INTERNAL_get_acceleration(TolvaEngine.Vector3&)")(&acceleration);
    EXPECT_EQ(acceleration.x, 0.5f);
    EXPECT_EQ(acceleration.y, -1.0f);
    EXPECT_EQ(acceleration.z, 0.25f);
    auto mousePresent = Binding<bool()>("TolvaEngine.Input::get_mousePresent()");
    EXPECT_FALSE(mousePresent());
    // The same binding is called again after the field changes, so an answer cached at the first
    // call would fail here.
    touches.mouse = true;
    EXPECT_TRUE(mousePresent()) << "the touch input answers";
}

TEST_F(TouchAndDisplayBindings, DisplaySizesComeFromTheShellByTheNativeKey)
{
    int key = 0;
    int32_t width = 0, height = 0;
    Binding<void(void*, int32_t*, int32_t*)>("TolvaEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)")(&key, &width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    // The rendering size comes from ActivateDisplay, whose 960 by 540 differs from the system size
    // still held in width and height, so a missing write shows.
    Binding<void(void*, int32_t*, int32_t*)>("TolvaEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)")(&key, &width, &height);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 540);
    // One entry per binding call: each passed the address of key through unchanged.
    EXPECT_EQ(shell.asked, (std::vector<const void*>{&key, &key}));

    // Without a shell (the Null one) nothing is written.
    SetPlayerShell(nullptr);
    width = -1;
    Binding<void(void*, int32_t*, int32_t*)>("TolvaEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)")(&key, &width, &height);
    EXPECT_EQ(width, -1);
}
} // namespace
