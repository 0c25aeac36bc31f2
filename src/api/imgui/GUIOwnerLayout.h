#pragma once
// What a GUI pass asks of the automatic layout: open the owner's layout record when the pass
// begins, run the layout passes after a Layout event and select the owner's record again when
// the pass ends. The layout utility answers unless another layout is set; the Null form does
// nothing, for passes that run without automatic layout.
#include <cstdint>

namespace TolvaEngine
{
class GUIStyle;

class GUIOwnerLayout
{
public:
    virtual ~GUIOwnerLayout() = default;
    virtual void BeginOwnerLayout(int32_t ownerID) = 0;
    virtual void SelectOwnerState(int32_t ownerID, bool isWindow) = 0;
    // Opens a window's layout group. With fixedSize the group gets the fixed width and
    // height as its layout parameters; without, no parameters.
    virtual void BeginWindowLayout(int32_t windowID, GUIStyle* style, bool fixedSize, float width, float height) = 0;
    // Layout kind 1: the owner's root box within the screen and its maximum size.
    virtual void LayoutScreen() = 0;
    // Layout kind 2: the owner's root box fills the screen.
    virtual void LayoutFullArea() = 0;
};

class NullGUIOwnerLayout : public GUIOwnerLayout
{
public:
    void BeginOwnerLayout(int32_t) override {}
    void SelectOwnerState(int32_t, bool) override {}
    void BeginWindowLayout(int32_t, GUIStyle*, bool, float, float) override {}
    void LayoutScreen() override {}
    void LayoutFullArea() override {}
};

GUIOwnerLayout& GetGUIOwnerLayout();
// Null restores the layout utility. The layout is not owned.
void SetGUIOwnerLayout(GUIOwnerLayout* layout);
} // namespace TolvaEngine
