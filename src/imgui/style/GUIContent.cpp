/*
 * Replaces a null content pointer with a shared empty one.
 */
#include "imgui/style/GUIContent.h"

#include "core/logging/Log.h"

const GUIContent& GUIContentOrNone(const GUIContent* content)
{
    // Static, so the returned reference outlives the call.
    static const GUIContent kNone;
    if (content != nullptr)
        return *content;
    WarningString(kGUIContentNullMessage);
    return kNone;
}
