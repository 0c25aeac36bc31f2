#pragma once
// The natively handled controls: a label only draws; a button and a toggle take the mouse on
// press and report a click on release inside their rect, or on the space key while they have
// keyboard control, and draw with the state that matches hover, press, focus and value. All
// act on the state's current event.
//
// Main thread only.
#include <cstdint>

#include "core/math/Rectf.h"

struct GUIContent;
struct GUIState;
struct GUIStyle;

// The hint every native button asks its control ID with (never keyboard-focusable).
inline constexpr int32_t kGUIButtonHint = 2001146706;

// Draws the style with the hover, active and keyboard-focus flags the control ID gives.
void StyleDrawWithControlID(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content,
                            int32_t controlID, bool on);

void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// True when clicked.
bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// The new value: negated when clicked.
bool DoToggle(GUIState& state, const Rectf& rect, int32_t controlID, bool value, const GUIContent& content,
              const GUIStyle& style);
