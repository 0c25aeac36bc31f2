#pragma once
// The serialized records of persistent events: the saved calls that scene data sets up. A
// saved call names a target engine object, one of its methods by name and how that method
// receives its argument; a group holds the saved calls of one event in invocation order.
// Every field reads older data stored under its former names.
#include <cstdint>

#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/SerializeField.h"
#include "api/objects/Object.h"
#include "api/serialization/ISerializationCallbackReceiver.h"
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/String.h"

namespace TolvaEngine::Events
{
class CallBase;
class EventCallList;
class TolvaEventBase;

// How a saved call's method is found and what it receives.
enum class CallArgumentMode : int32_t
{
    FromEvent = 0,   // the event's own argument types and arguments
    None = 1,
    Object = 2,      // one parameter of the saved object type
    Int = 3,
    Float = 4,
    String = 5,
    Bool = 6,
};

// 0 turns a saved call off; any other value runs it (new saved calls hold Always).
enum class CallState : int32_t
{
    Off = 0,
    Runtime = 1,
    Always = 2,
};

// The argument values of one saved call.
class SerializedArguments : public System::Object, public ISerializationCallbackReceiver
{
    CIL_CLASS(SerializedArguments, System::Object, ISerializationCallbackReceiver)
    template<cilnat::Literal Name>
    using Former = cilnat::Attr<Serialization::FormerlySerializedAsAttribute, Name>;

    CIL_FIELD(private, cilnat::Ref<TolvaEngine::Object>, m_ObjectArg, SerializeField, Former<"objectArgument">);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_ObjectArgTypeName, SerializeField,
              Former<"objectArgumentAssemblyTypeName">);
    CIL_FIELD(private, int32_t, m_IntArg, SerializeField, Former<"intArgument">);
    CIL_FIELD(private, float, m_FloatArg, SerializeField, Former<"floatArgument">);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_StringArg, SerializeField, Former<"stringArgument">);
    CIL_FIELD(private, bool, m_BoolArg, SerializeField);

public:
    SerializedArguments() {}

    CIL_METHOD(public, cilnat::Ref<TolvaEngine::Object>, get_objectArgument, ()) { return m_ObjectArg; }
    CIL_METHOD(public, cilnat::Ref<System::String>, get_objectArgumentTypeName, ()) { return m_ObjectArgTypeName; }
    CIL_METHOD(public, int32_t, get_intArgument, ()) { return m_IntArg; }
    CIL_METHOD(public, float, get_floatArgument, ()) { return m_FloatArg; }
    CIL_METHOD(public, cilnat::Ref<System::String>, get_stringArgument, ()) { return m_StringArg; }
    CIL_METHOD(public, bool, get_boolArgument, ()) { return m_BoolArg; }
    CIL_PROPERTY(objectArgument, get_objectArgument, );
    CIL_PROPERTY(objectArgumentTypeName, get_objectArgumentTypeName, );
    CIL_PROPERTY(intArgument, get_intArgument, );
    CIL_PROPERTY(floatArgument, get_floatArgument, );
    CIL_PROPERTY(stringArgument, get_stringArgument, );
    CIL_PROPERTY(boolArgument, get_boolArgument, );

    // Cuts the saved type name down to the type and its assembly, and moves types saved
    // under the old single engine assembly to the core module.
    CIL_METHOD(private, void, TidyTypeName, ());
    CIL_OVERRIDE_METHOD(public, void, OnBeforeSerialize, ()) { TidyTypeName(); }
    CIL_OVERRIDE_METHOD(public, void, OnAfterDeserialize, ()) { TidyTypeName(); }

    // The type of the Object-mode parameter: the saved type when a lookup by name finds it,
    // TolvaEngine.Object otherwise.
    cilnat::ClassInfo* ResolveObjectArgumentClass();

    // Setters for engine code and tests that build saved calls in memory.
    void SetObjectArgument(cilnat::Ref<TolvaEngine::Object> value) { m_ObjectArg = value; }
    void SetObjectArgumentTypeName(cilnat::Ref<System::String> value) { m_ObjectArgTypeName = value; }
    void SetIntArgument(int32_t value) { m_IntArg = value; }
    void SetFloatArgument(float value) { m_FloatArg = value; }
    void SetStringArgument(cilnat::Ref<System::String> value) { m_StringArg = value; }
    void SetBoolArgument(bool value) { m_BoolArg = value; }
};

// One saved call.
class SerializedCall : public System::Object
{
    CIL_CLASS(SerializedCall, System::Object)
    template<cilnat::Literal Name>
    using Former = cilnat::Attr<Serialization::FormerlySerializedAsAttribute, Name>;

    CIL_FIELD(private, cilnat::Ref<TolvaEngine::Object>, m_TargetObject, SerializeField, Former<"instance">);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_MethodName, SerializeField, Former<"methodName">);
    CIL_FIELD(private, CallArgumentMode, m_ArgumentMode, SerializeField, Former<"mode">);
    CIL_FIELD(private, cilnat::Ref<SerializedArguments>, m_Arguments, SerializeField, Former<"arguments">);
    CIL_FIELD(private, CallState, m_CallState, SerializeField, Former<"m_Enabled">, Former<"enabled">);

public:
    SerializedCall();

    CIL_METHOD(public, cilnat::Ref<TolvaEngine::Object>, get_target, ()) { return m_TargetObject; }
    CIL_METHOD(public, cilnat::Ref<System::String>, get_methodName, ()) { return m_MethodName; }
    CIL_METHOD(public, CallArgumentMode, get_mode, ()) { return m_ArgumentMode; }
    CIL_METHOD(public, cilnat::Ref<SerializedArguments>, get_arguments, ()) { return m_Arguments; }
    CIL_PROPERTY(target, get_target, );
    CIL_PROPERTY(methodName, get_methodName, );
    CIL_PROPERTY(mode, get_mode, );
    CIL_PROPERTY(arguments, get_arguments, );

    // A live target and a method name.
    CIL_METHOD(public, bool, IsValid, ());
    // The call this saved call runs as, or null when it is off or its method is not found.
    CIL_METHOD(public, cilnat::Ref<CallBase>, GetRuntimeCall, (cilnat::Ref<TolvaEventBase> theEvent));
    // A cached call of the saved object type, built through reflection.
    CIL_STATIC_METHOD(private, cilnat::Ref<CallBase>, GetObjectCall,
                      (cilnat::Ref<TolvaEngine::Object> target, cilnat::Ref<System::Reflection::MethodInfo> method,
                       cilnat::Ref<SerializedArguments> arguments));

public:
    CallState GetCallState() const { return m_CallState; }
    void SetTarget(cilnat::Ref<TolvaEngine::Object> target) { m_TargetObject = target; }
    void SetMethodName(cilnat::Ref<System::String> name) { m_MethodName = name; }
    void SetMode(CallArgumentMode mode) { m_ArgumentMode = mode; }
    void SetCallState(CallState state) { m_CallState = state; }
    void SetArguments(cilnat::Ref<SerializedArguments> arguments) { m_Arguments = arguments; }
};

// The saved calls of one event, in invocation order.
class SerializedCallGroup : public System::Object
{
    CIL_CLASS(SerializedCallGroup, System::Object)
    CIL_FIELD(private, cilnat::Ref<System::Collections::Generic::List<cilnat::Ref<SerializedCall>>>, m_Calls, SerializeField,
              cilnat::Attr<Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_Listeners")>);

public:
    SerializedCallGroup();
    // Builds the valid saved calls into calls of the list, in order.
    CIL_METHOD(public, void, Initialize, (cilnat::Ref<EventCallList> callList, cilnat::Ref<TolvaEventBase> theEvent));

    cilnat::Ref<System::Collections::Generic::List<cilnat::Ref<SerializedCall>>> Calls() const { return m_Calls; }
};
} // namespace TolvaEngine::Events
