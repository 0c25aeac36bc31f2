/*
 * Walks a script instance and the JSON that described it side by side, and checks that the events
 * met on the way can find the methods their saved calls name. CheckFields takes each described
 * member to the value in the instance, and CheckValue sends that value to CheckEvent,
 * CheckElements or back to CheckFields. The JSON sets the depth of the walk, so objects that refer
 * to each other cannot keep it going. It reads the live values, so the described data must already
 * be in the instance.
 */
#include "datatools/SavedCallCheck.h"

#include "api/events/TolvaEventBase.h"
#include "cilnat/Runtime.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
using cilnat::Ref;
using TolvaEngine::Events::CallArgumentMode;
using TolvaEngine::Events::SerializedCall;
using TolvaEngine::Events::TolvaEventBase;

// A static field has no slot in the instance, so CheckFields must skip it before using its offset.
constexpr uint32_t kFieldStatic = 0x10;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The "?" keeps an error message possible when a class is not known.
std::string ClassName(const cilnat::ClassInfo* klass) { return klass != nullptr ? klass->fullName : "?"; }

// The classes the call's method must take, as the event looks for them: a FromEvent call
// takes the event's own arguments (those of the PersistentEvent`N it derives from).
std::string ArgumentList(TolvaEventBase& event, SerializedCall& call)
{
    // Used for the error text alone. Modes without a case below give "()".
    std::string list;
    auto add = [&list](const cilnat::ClassInfo* klass) { list += (list.empty() ? "" : ", ") + ClassName(klass); };
    switch (call.get_mode())
    {
        case CallArgumentMode::FromEvent:
            // Climbs from the event's own class to the nearest one with generic arguments and
            // stops there; if none has any, the list stays empty.
            for (auto klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(&event)); klass != nullptr;
                 klass = ScriptingClassGetParent(klass))
                if (!klass->genericArguments.empty())
                {
                    for (const cilnat::ClassInfo* argument : klass->genericArguments)
                        add(argument);
                    break;
                }
            break;
        case CallArgumentMode::Object: add(call.get_arguments()->ResolveObjectArgumentClass()); break;
        case CallArgumentMode::Int: add(cilnat::ClassOf<int32_t>()); break;
        case CallArgumentMode::Float: add(cilnat::ClassOf<float>()); break;
        case CallArgumentMode::String: add(cilnat::ClassOf<System::String>()); break;
        case CallArgumentMode::Bool: add(cilnat::ClassOf<bool>()); break;
        default: break;
    }
    return "(" + list + ")";
}

bool CheckEvent(TolvaEventBase& event, const std::string& jp, std::string& error)
{
    Ref<TolvaEngine::Events::SerializedCallGroup> group = event.SavedCalls();
    auto calls = group.Get() != nullptr ? group->Calls() : nullptr;
    for (int32_t i = 0; calls.Get() != nullptr && i < calls->Count(); ++i)
    {
        Ref<SerializedCall> call = (*calls)[i];
        // A call without a live target or a method name is one the player skips as well.
        if (call.Get() == nullptr || !call->IsValid())
            continue;
        // i counts the skipped calls too, so the path points at the call's real place in the
        // array.
        const std::string cp = jp + ".m_SavedCalls.m_Calls[" + std::to_string(i) + "]";
        const int32_t mode = int32_t(call->get_mode());
        // Checked before the lookup and before ArgumentList, since both depend on the mode. The
        // value comes from data and can be a number outside the enum.
        if (mode < int32_t(CallArgumentMode::FromEvent) || mode > int32_t(CallArgumentMode::Bool))
        {
            error = cp + ".m_ArgumentMode: " + std::to_string(mode) + " is not an argument mode (0 to 6)";
            return false;
        }
        bool found = false;
        try
        {
            found = event.FindMethod(call).Get() != nullptr;
        }
        catch (const cilnat::CilnatExceptionWrapper&)
        {
            // An exception from the lookup counts as no method found, so the build gets an error
            // with a path instead of an exception passing through.
            found = false;
        }
        if (!found)
        {
            // IsValid has passed, so the call has a target and a method name to put into the
            // message.
            error = cp + ".m_MethodName: " + Quoted(ClassName(call->get_target()->GetClass())) + " has no method " +
                    Quoted(call->get_methodName()->ToUtf8()) + " taking " + ArgumentList(event, *call);
            return false;
        }
    }
    return true;
}

// The field of that name the object's class or one of its bases declares; null for none.
ScriptingFieldPtr FindField(ScriptingClassPtr klass, const char* name)
{
    // The most derived class is asked first, so its field wins over one of the same name in a
    // base.
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
        if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name))
            return field;
    return nullptr;
}

// Declared ahead because CheckValue, CheckFields and CheckElements call one another.
bool CheckValue(ScriptingObjectPtr value, const rapidjson::Value& described, const std::string& jp, std::string& error);
bool CheckFields(ScriptingObjectPtr value, const rapidjson::Value& described, const std::string& jp, std::string& error);

// The elements of a list or array of references that the description gives.
bool CheckElements(ScriptingArrayPtr items, const rapidjson::Value& described, const std::string& jp, std::string& error)
{
    const uint32_t length = ScriptingArrayLength(items);
    // Bounded by both sides, as the array behind a list can have spare room: with 3 described
    // elements and a length of 4, slots 0 to 2 are checked.
    for (rapidjson::SizeType i = 0; i < described.Size() && i < length; ++i)
        if (!CheckValue(*ScriptingArrayRefElementPtr(items, i), described[i], jp + "[" + std::to_string(i) + "]", error))
            return false;
    return true;
}

// Follows the description into a field's value: events are checked, records, lists and
// arrays of references walked. A reference to an engine object is another object's business.
bool CheckValue(ScriptingObjectPtr value, const rapidjson::Value& described, const std::string& jp, std::string& error)
{
    System::Object* object = reinterpret_cast<System::Object*>(value);
    if (object == nullptr || dynamic_cast<TolvaEngine::Object*>(object) != nullptr)
        return true;
    // Must come before the walk below, which would treat the event as an ordinary record and never
    // look up its methods.
    if (auto* event = dynamic_cast<TolvaEventBase*>(object))
        return CheckEvent(*event, jp, error);
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    if (described.IsArray())
    {
        if (IsCorlibGenericList(klass))
        {
            ScriptingFieldPtr items = GetGenericListItemsField(klass);
            ScriptingClassPtr element = items != nullptr ? ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(items)) : nullptr;
            // Value types lie inside the array itself, so their slots hold no object pointers to
            // follow.
            if (element == nullptr || ScriptingClassIsValueType(element))
                return true;
            // A list is checked through its backing array, read from the field at its byte offset
            // in the object.
            auto* base = reinterpret_cast<char*>(value);
            return CheckElements(*reinterpret_cast<ScriptingArrayPtr*>(base + ScriptingFieldGetOffset(items)), described, jp, error);
        }
        if (klass->isArray && klass->elementClass != nullptr && !ScriptingClassIsValueType(klass->elementClass))
            return CheckElements(value, described, jp, error);
        return true;
    }
    return CheckFields(value, described, jp, error);
}

// The object's reference fields that the description names.
bool CheckFields(ScriptingObjectPtr value, const rapidjson::Value& described, const std::string& jp, std::string& error)
{
    // A number, text or null in the description names no fields, so the walk ends here with
    // success.
    if (!described.IsObject())
        return true;
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    for (auto m = described.MemberBegin(); m != described.MemberEnd(); ++m)
    {
        ScriptingFieldPtr field = FindField(klass, m->name.GetString());
        // A described name without a matching field is passed over here and is not an error of
        // this check.
        if (field == nullptr || (ScriptingFieldGetFlags(field) & kFieldStatic) != 0)
            continue;
        ScriptingClassPtr type = ScriptingClassFromType(ScriptingFieldGetType(field));
        if (type == nullptr || ScriptingClassIsValueType(type))
            continue;
        auto* base = reinterpret_cast<char*>(value);
        if (!CheckValue(*reinterpret_cast<ScriptingObjectPtr*>(base + ScriptingFieldGetOffset(field)), m->value,
                        jp + "." + m->name.GetString(), error))
            return false;
    }
    return true;
}
} // namespace

bool CheckSavedCalls(ScriptingObjectPtr instance, const rapidjson::Value& fields, const std::string& fieldsPath, std::string& error)
{
    return instance == nullptr || CheckFields(instance, fields, fieldsPath, error);
}
