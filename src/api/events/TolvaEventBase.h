#pragma once
// TolvaEngine.Events.TolvaEventBase: the base of every persistent event. It keeps the saved
// calls that data sets up, builds them into calls at the first invocation after the event was
// constructed or loaded, and keeps those together with the calls code adds.
#include "api/events/CallBase.h"
#include "api/events/EventCallList.h"
#include "api/events/SavedCalls.h"

namespace TolvaEngine::Events
{
class TolvaEventBase : public System::Object, public ISerializationCallbackReceiver
{
    CIL_CLASS(TolvaEventBase, System::Object, ISerializationCallbackReceiver)
    CIL_FIELD(private, cilnat::Ref<EventCallList>, m_CallList);
    CIL_FIELD(private, cilnat::Ref<SerializedCallGroup>, m_SavedCalls, SerializeField,
              cilnat::Attr<Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_PersistentListeners")>);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_EventTypeName, SerializeField);
    CIL_FIELD(private, bool, m_SavedCallsDirty);
    // A saved call in FromEvent mode is built by the event's own GetDelegate.
    friend class SerializedCall;

protected:
    TolvaEventBase();

public:
    CIL_OVERRIDE_METHOD(public, void, OnBeforeSerialize, ()) {}
    // Loading wrote the saved calls: drop the calls built from the old ones and build again
    // at the next invocation.
    CIL_OVERRIDE_METHOD(public, void, OnAfterDeserialize, ());
    CIL_ABSTRACT_METHOD(protected, cilnat::Ref<System::Reflection::MethodInfo>, FindEventMethod,
                        (cilnat::Ref<System::String> name, cilnat::Ref<System::Object> targetObj));
    CIL_ABSTRACT_METHOD(protected, cilnat::Ref<CallBase>, GetDelegate,
                        (cilnat::Ref<System::Object> target, cilnat::Ref<System::Reflection::MethodInfo> theFunction));
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());

    CIL_METHOD(public, cilnat::Ref<System::Reflection::MethodInfo>, FindMethod, (cilnat::Ref<SerializedCall> call));
    CIL_METHOD(public, cilnat::Ref<System::Reflection::MethodInfo>, FindMethod,
               (cilnat::Ref<System::String> name, cilnat::Ref<System::Object> listener, CallArgumentMode mode,
                cilnat::Ref<System::Type> argumentType));
    // The first method of that name whose parameters are exactly the given types, looked for
    // on the target's class and then its bases; instance methods only.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::Reflection::MethodInfo>, FindCompatibleMethod,
                      (cilnat::Ref<System::Object> obj, cilnat::Ref<System::String> functionName,
                       cilnat::Ref<cilnat::Array<cilnat::Ref<System::Type>>> argumentTypes));

    CIL_METHOD(private, void, MarkSavedCallsDirty, ());
    CIL_METHOD(private, void, RebuildSavedCallsIfDirty, ());
    CIL_METHOD(protected, void, AddCall, (cilnat::Ref<CallBase> call));
    CIL_METHOD(protected, void, RemoveListener, (cilnat::Ref<System::Object> targetObj, cilnat::Ref<System::Reflection::MethodInfo> method));
    CIL_METHOD(public, void, RemoveAllListeners, ());
    CIL_METHOD(internal, cilnat::Ref<System::Collections::Generic::List<cilnat::Ref<CallBase>>>, PrepareInvoke, ());

public:
    // What engine code and tests read of the event's state.
    cilnat::Ref<SerializedCallGroup> SavedCalls() const { return m_SavedCalls; }
    cilnat::Ref<EventCallList> CallList() const { return m_CallList; }
    cilnat::Ref<System::String> EventTypeName() const { return m_EventTypeName; }
    bool SavedCallsDirty() const { return m_SavedCallsDirty; }

protected:
    // Removes the added calls of a callback delegate: by its target and method record, or,
    // for a delegate bound to C++ code, by the delegate itself.
    void RemoveCallback(cilnat::Ref<System::Delegate> callback);
    // The class of the event's type argument `index` (a reference-type instance's shared
    // body asks its class for it).
    cilnat::ClassInfo* EventArgumentClass(int32_t index) const;
    // The System.Type array of the given classes.
    static cilnat::Ref<cilnat::Array<cilnat::Ref<System::Type>>> TypeArray(std::initializer_list<cilnat::ClassInfo*> classes);
};
} // namespace TolvaEngine::Events
