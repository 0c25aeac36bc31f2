#pragma once
// The native form of a managed GUIContent for the length of one call: text and tooltip point
// at the managed strings' characters without copying; the image is a texture instance ID.
#include <cstdint>
#include <string_view>

struct GUIContent
{
    std::u16string_view text;
    std::u16string_view tooltip;
    int32_t image = 0;
};

// The content a call was given, or the empty content with the warning
// "GUIContent is null. Use GUIContent.none." for a null one.
const GUIContent& GUIContentOrNone(const GUIContent* content);

inline constexpr const char* kGUIContentNullMessage = "GUIContent is null. Use GUIContent.none.";
