/*
 * Turns a dotted field path into a type code and byte offset, then uses that pair to write sampled
 * floats straight into an object's memory. BindScriptFieldPath splits the path and
 * ResolveScriptFieldPath walks it name by name, adding up offsets as it enters nested field types.
 * The lookup by name is done once, and WriteAnimatedScriptField needs only the resulting binding.
 */
#include "animation/bindings/ScriptFieldBinding.h"

#include <cstring>

#include "objects/base/Object.h"
#include "objects/type/TypeManager.h"

namespace
{
constexpr int32_t kMonoBehaviourClassID = 114;
// Value-type field offsets count the object header their container would have.
constexpr int32_t kManagedObjectHeaderSize = 16;
} // namespace

bool BindScriptFieldPath(const char* path, const void* object, ScriptFieldBinding& out)
{
    if (path == nullptr || object == nullptr)
        return false;
    std::vector<std::string> names;
    const char* start = path;
    for (const char* p = path;; ++p)
    {
        // The terminator is handled like a dot, so the last name is stored too: "a.b" gives "a"
        // and "b", and an empty path gives one empty name.
        if (*p == '.' || *p == '\0')
        {
            names.emplace_back(start, size_t(p - start));
            if (*p == '\0')
                break;
            start = p + 1;
        }
    }
    return ResolveScriptFieldPath(0, names, object, nullptr, out);
}

bool ResolveScriptFieldPath(int32_t offset, std::vector<std::string>& names, const void* object, const AnimationScriptField* parent,
                            ScriptFieldBinding& out)
{
    IAnimationScriptCalls& calls = GetAnimationScriptCalls();
    AnimationScriptField current; // the parent once a name is resolved
    while (!names.empty())
    {
        AnimationScriptClass klass = parent != nullptr ? parent->fieldClass : calls.GetObjectClass(object);
        if (klass == nullptr)
            return false;
        AnimationScriptClass playableBehaviour = calls.GetModuleClass(kAnimationScriptPlayableBehaviour);
        AnimationScriptClass scriptableObject = calls.GetModuleClass(kAnimationScriptScriptableObject);
        std::vector<AnimationScriptField> fields;
        // Fields are gathered from the class upward, and the walk stops before the two script base
        // classes, so their own fields cannot be bound.
        for (AnimationScriptClass c = klass; c != nullptr && c != playableBehaviour && c != scriptableObject; c = calls.GetParentClass(c))
            calls.GetFields(c, fields);
        const std::string name = names.front();
        const AnimationScriptField* field = nullptr;
        for (const AnimationScriptField& f : fields)
        {
            if (f.name != nullptr && name == f.name)
            {
                field = &f;
                break;
            }
        }
        if (field == nullptr)
            return false;
        names.erase(names.begin());
        // A nested offset includes a 16-byte header that an embedded value lacks. With "a" at 24
        // and "b" at 20 inside its type, "a.b" lies at 24 + (20 - 16) = 28.
        offset += field->offset - (parent != nullptr ? kManagedObjectHeaderSize : 0);
        if (names.empty())
        {
            // The result is filled in even when the type cannot be bound, so callers must go by
            // the return value. Earlier failures leave it untouched.
            out.typeCode = field->typeCode;
            out.offset = offset;
            out.reserved = 0;
            return field->typeCode == kScriptFieldBoolean || field->typeCode == kScriptFieldSingle || field->typeCode == kScriptFieldDouble;
        }
        // The next name is a field of this one's type.
        current = *field;
        // The parent must point at the copy, because the field list it came from is destroyed at
        // the end of this pass.
        parent = &current;
    }
    return false;
}

void WriteAnimatedScriptField(const ScriptFieldBinding& binding, void* objectData, float value)
{
    char* at = static_cast<char*>(objectData) + binding.offset;
    switch (binding.typeCode)
    {
        case kScriptFieldSingle: std::memcpy(at, &value, sizeof(float)); break;
        case kScriptFieldDouble:
        {
            const double d = value;
            std::memcpy(at, &d, sizeof(double));
            break;
        }
        // A NaN fails both comparisons and is stored as 0; 0.0005 also gives 0, while -0.5 gives
        // 1.
        case kScriptFieldBoolean: *reinterpret_cast<uint8_t*>(at) = value > 0.001f || value < -0.001f ? 1 : 0; break;
        default: break;
    }
}

Object* PPtrToMonoBehaviour(int32_t instanceID)
{
    Object* object = PPtrToObject(instanceID);
    const RuntimeTypeInfo* behaviour = FindTypeByClassID(kMonoBehaviourClassID);
    return object != nullptr && behaviour != nullptr && object->IsDerivedFrom(behaviour) ? object : nullptr;
}
