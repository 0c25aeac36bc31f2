#pragma once
// CIL_RUNTIME_FIELD: a script field that lives only while the game runs. It is declared to the
// runtime like any field, so scripts and the debugger see it, but carries
// System.NonSerializedAttribute: scenes, prefabs and saves never store it and data never sets it.
#include "cilnat/Members.h"
#include "cilnat/System/Attribute.h"

#define CIL_RUNTIME_FIELD(access, Type, name) CIL_FIELD(access, Type, name, ::System::NonSerializedAttribute)
