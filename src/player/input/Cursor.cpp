/*
 * Keeps one cursor record for the process and lets a texture request replace both its requested
 * and its current state.
 */
#include "player/input/Cursor.h"

#include "objects/base/Object.h"

CursorRecord& GetCursorRecord()
{
    static CursorRecord record;
    return record;
}

CursorRecord& SetCursor(const Object* texture, const Vector2f& hotspot)
{
    CursorRecord& record = GetCursorRecord();
    if (texture == nullptr)
        return record;
    record.requested.kind = 0;
    record.requested.textureInstanceID = texture->GetInstanceID();
    record.requested.hotspot = hotspot;
    record.current = record.requested;
    // Raised even when the same texture is requested again.
    record.changed = true;
    return record;
}
