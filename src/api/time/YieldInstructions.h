#pragma once
// The objects a coroutine yields to say when it wants to run again. The engine's coroutine
// scheduler recognises the YieldInstruction classes by class and reads WaitForSeconds'
// seconds in place (byte 16); enumerators, CustomYieldInstruction among them, it runs as
// nested coroutines, stepping them once per frame.
#include "api/bindings/Marshalling.h"
#include "cilnat/Class.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace TolvaEngine
{
class YieldInstruction : public System::Object
{
    CIL_CLASS(YieldInstruction, System::Object)
public:
    YieldInstruction() {}

    // Platform invoke of the sequential layout: no field, nothing crosses.
    struct Record
    {
    };
    struct Marshal
    {
        static void ToNative(const YieldInstruction&, Record&) {}
        static void FromNative(const Record&, YieldInstruction&) {}
        static void Cleanup(Record&) {}
    };
};

class WaitForEndOfFrame : public YieldInstruction
{
    CIL_CLASS(WaitForEndOfFrame, YieldInstruction)
public:
    WaitForEndOfFrame() {}
};

// Resumes at the next fixed-update step (the scheduler knows the class; the game never makes one).
class WaitForFixedUpdate : public YieldInstruction
{
    CIL_CLASS(WaitForFixedUpdate, YieldInstruction)
public:
    WaitForFixedUpdate() {}
};

// A wait in scaled seconds. Any value is kept as given: negative means no wait, NaN and
// infinity wait for ever (the scheduler warns about NaN when the object is yielded). The
// object holds no progress, so yielding it twice waits twice.
class WaitForSeconds : public YieldInstruction
{
    CIL_CLASS(WaitForSeconds, YieldInstruction)
public:
    WaitForSeconds() {}
    CIL_CONSTRUCTOR(public, WaitForSeconds, (float seconds)) : m_Seconds(seconds) {}
    CIL_FIELD(internal, float, m_Seconds);

public:
    struct Record
    {
        float m_Seconds;
    };
    using Marshal = api::FieldMarshalling<&WaitForSeconds::m_Seconds, &Record::m_Seconds>;
};

// The base of script-defined waits: as an enumerator, Current is always null and each step
// answers keepWaiting, so the waiting coroutine resumes after the first step in which the
// condition is false.
class CustomYieldInstruction : public System::Object, public System::Collections::IEnumerator
{
    CIL_CLASS(CustomYieldInstruction, System::Object, System::Collections::IEnumerator)
public:
    CustomYieldInstruction() {}
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::Object>, get_Current, ()) { return nullptr; }
    CIL_OVERRIDE_METHOD(public, bool, MoveNext, ()) { return get_keepWaiting(); }
    CIL_OVERRIDE_METHOD(public, void, Reset, ()) {}
    CIL_ABSTRACT_METHOD(public, bool, get_keepWaiting, ());
    CIL_PROPERTY(Current, get_Current, );
    CIL_PROPERTY(keepWaiting, get_keepWaiting, );
};

// A wait in real seconds. The deadline is fixed when the object is made: one made early and
// yielded later waits less, or not at all.
class WaitForSecondsRealtime : public CustomYieldInstruction
{
    CIL_CLASS(WaitForSecondsRealtime, CustomYieldInstruction)
public:
    WaitForSecondsRealtime() {}
    CIL_CONSTRUCTOR(public, WaitForSecondsRealtime, (float time));
    CIL_FIELD(private, float, m_WaitUntilTime);

public:
    CIL_OVERRIDE_METHOD(public, bool, get_keepWaiting, ());
    float WaitUntilTime() const { return m_WaitUntilTime; }
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::WaitForSeconds, m_Seconds, 16)
