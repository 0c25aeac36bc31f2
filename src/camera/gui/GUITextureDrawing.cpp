/*
 * Keeps the current GUI drawing in a pointer that is never null, so callers need no check.
 */
#include "camera/gui/GUITextureDrawing.h"

namespace
{
NullGUITextureDrawing gNullDrawing;
GUITextureDrawing* gDrawing = &gNullDrawing;
} // namespace

GUITextureDrawing& GetGUITextureDrawing() { return *gDrawing; }

void SetGUITextureDrawing(GUITextureDrawing* drawing) { gDrawing = drawing != nullptr ? drawing : &gNullDrawing; }
