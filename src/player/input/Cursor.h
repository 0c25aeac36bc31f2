#pragma once
// The cursor the player settings and scripts ask for. Touch devices draw no cursor; the
// record only keeps the request for the platforms that do.
#include <cstdint>

#include "core/math/Vector2f.h"

class Object;

struct CursorState
{
    int32_t kind = 0;
    int32_t textureInstanceID = 0;
    Vector2f hotspot;
};

struct CursorRecord
{
    CursorState requested;
    CursorState current;
    bool changed = false;
};

// The one record, created (all zero) on first use.
CursorRecord& GetCursorRecord();
// A texture requests cursor kind 0 with its hotspot and becomes current at once; a null
// texture changes nothing.
CursorRecord& SetCursor(const Object* texture, const Vector2f& hotspot);
