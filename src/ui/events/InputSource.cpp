/*
 * Narrows the engine's three-component mouse position to x and y, dropping z.
 */
#include "ui/events/InputSource.h"

namespace TolvaEngine::UI
{
Vector2 InputSource::get_mousePosition()
{
    const Vector3 position = Input::get_mousePosition();
    return Vector2(position.x, position.y);
}
} // namespace TolvaEngine::UI
