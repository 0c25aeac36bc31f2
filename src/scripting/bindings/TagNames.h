#pragma once
// Tag names as scripts pass them, turned into the tag values game objects store. Both forms
// make the same checks; they differ in how a name without a tag is answered.
#include <cstdint>

#include "objects/base/Object.h"

// The tag value of the name; a null or empty name raises TolvaException "Tag: tag name is
// null or empty.", a name the tag table does not hold "Tag: <name> is not defined.".
int32_t GetTagValueFromName(ScriptingObjectPtr name);

// The same checks, but the text is logged as an error whose entry points at the game
// object the tag was meant for (instance ID 0 without one), and the answer is -1.
int32_t GetTagValueFromNameLogged(ScriptingObjectPtr name, int32_t contextInstanceID);
