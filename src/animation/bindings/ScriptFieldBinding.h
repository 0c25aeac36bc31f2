#pragma once
// Animated fields of script objects: a dotted path ("a.b") resolved once against an object's
// managed class into a value type and a byte offset, then written with each sampled value.
// Only boolean, 32-bit and 64-bit real fields bind.
#include <cstdint>
#include <string>
#include <vector>

#include "animation/module/AnimationScriptCalls.h"

class Object;

// The runtime's element type codes of the fields that bind.
enum ScriptFieldTypeCode : int32_t
{
    kScriptFieldBoolean = 2,
    kScriptFieldSingle = 12,
    kScriptFieldDouble = 13,
};

struct ScriptFieldBinding
{
    int32_t typeCode = 0;
    int32_t offset = 0;   // from the managed object's start
    int32_t reserved = 0;
};

// Splits the path at its dots and resolves it on the object's class.
bool BindScriptFieldPath(const char* path, const void* object, ScriptFieldBinding& out);
// Resolves the first of the names on the parent field's class (or the object's without a
// parent), adding the field's offset (less the 16-byte header inside a value-type field),
// and goes on with the rest; names is consumed from the front.
bool ResolveScriptFieldPath(int32_t offset, std::vector<std::string>& names, const void* object, const AnimationScriptField* parent,
                            ScriptFieldBinding& out);
// Stores the value by the binding's type; a boolean takes 1 beyond +-0.001, else 0.
void WriteAnimatedScriptField(const ScriptFieldBinding& binding, void* objectData, float value);

// The object under the ID when it is a script behaviour, else null.
Object* PPtrToMonoBehaviour(int32_t instanceID);
