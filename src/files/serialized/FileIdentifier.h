#pragma once
// A reference from one serialized file to another ("external"): the other file's path
// name, a type and its GUID.
#include <cstdint>

#include "core/strings/String.h"

struct FileIdentifier
{
    core::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};

    bool IsGUIDZero() const { return (guid[0] | guid[1] | guid[2] | guid[3]) == 0; }
};
