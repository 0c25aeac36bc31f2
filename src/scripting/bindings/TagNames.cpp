/*
 * Turns a managed tag name into its tag value through one shared lookup, which returns -1 and a
 * message on failure; the two public functions differ in whether they raise that message or log
 * it.
 */
#include "scripting/bindings/TagNames.h"

#include <string>

#include "core/logging/Log.h"
#include "objects/managers/TagManager.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
// The tag value of the name, or -1 with the reason in `error`.
int32_t LookUpTagName(ScriptingObjectPtr managedName, std::string& error)
{
    const std::string name = ScriptingStringToUtf8(managedName).to_std();
    if (name.empty())
    {
        error = "Tag: tag name is null or empty.";
        return -1;
    }
    const TagManager* tags = GetTagManager();
    // Without a tag manager, a name gets the same "is not defined" answer as an unknown one.
    const int32_t tag = tags != nullptr ? tags->StringToTag(name) : -1;
    if (tag == -1)
        error = "Tag: " + name + " is not defined.";
    return tag;
}
} // namespace

int32_t GetTagValueFromName(ScriptingObjectPtr name)
{
    std::string error;
    const int32_t tag = LookUpTagName(name, error);
    // The message contains the script's own text, so it is passed as an argument: a percent sign
    // in a tag name must not be read as a format.
    if (tag == -1)
        RaiseTolvaException("%s", error.c_str());
    return tag;
}

int32_t GetTagValueFromNameLogged(ScriptingObjectPtr name, int32_t contextInstanceID)
{
    std::string error;
    const int32_t tag = LookUpTagName(name, error);
    if (tag == -1)
        LogMessage(error.c_str(), 0, "", __LINE__, kLogError, contextInstanceID);
    return tag;
}
