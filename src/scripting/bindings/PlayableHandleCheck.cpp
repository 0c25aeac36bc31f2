/*
 * Tests a script's playable handle in a fixed order, version, then node, then null permission, and
 * raises at the first test that fails.
 */
#include "scripting/bindings/PlayableHandleCheck.h"

#include "scripting/calls/ScriptingExceptions.h"

bool CheckPlayableHandle(const PlayableHandleData& handle, bool allowNull)
{
    // Comes before the null test, so a handle with version 0 raises even when allowNull is true.
    if (handle.version == 0)
        RaiseArgumentException(
            "The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method");
    if (handle.node != nullptr)
    {
        // A handle made at version 3 fails once its node has moved on to version 4.
        if (handle.node->version != handle.version)
            RaiseInvalidOperationException("The playable passed as an argument is invalid. It may have been deleted.");
        return true;
    }
    if (!allowNull)
        RaiseArgumentNullException("The playable passed as an argument is null. Call IsValid() on playables to verify that "
                                   "they are valid before you use them.");
    return true;
}
