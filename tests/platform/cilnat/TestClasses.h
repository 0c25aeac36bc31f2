#pragma once
// Managed classes the runtime tests exercise, registered in the image "CilnatTests.dll".
#include <atomic>
#include <functional>
#include <string>

#include "cilnat/Class.h"
#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/IO.h"
#include "cilnat/System/Text/StringBuilder.h"
#include "cilnat/System/String.h"
#include "cilnat/System/Type.h"
#include "support/ManagedThread.h"

namespace TestNs
{
using cilnat::Ref;

struct Vec3
{
    CIL_VALUE_TYPE(Vec3)
    CIL_FIELD(public, float, x);
    CIL_FIELD(public, float, y);
    CIL_FIELD(public, float, z);
};

struct Pair
{
    CIL_VALUE_TYPE(Pair)
    CIL_FIELD(public, int32_t, a);
    CIL_FIELD(public, Ref<System::String>, label);   // a value type holding a reference
};

enum class Tint : int16_t
{
    Red = 1,
    Green = 2,
};

class BaseMarkAttribute : public System::Attribute
{
    CIL_CLASS(BaseMarkAttribute, System::Attribute)
public:
    BaseMarkAttribute() {}
};

class DerivedMarkAttribute : public BaseMarkAttribute
{
    CIL_CLASS(DerivedMarkAttribute, BaseMarkAttribute)
public:
    DerivedMarkAttribute() {}
};

// Interfaces: ISized extends IDrawable.
class IDrawable : public cilnat::Interface
{
    CIL_INTERFACE(IDrawable)
};
class ISized : public IDrawable
{
    CIL_INTERFACE(ISized, IDrawable)
};

class Shape : public System::Object
{
    CIL_CLASS(Shape, System::Object)
public:
    Shape() : sides(3), scale(1.5f) {}
    CIL_CONSTRUCTOR(public, Shape, (int32_t n)) : sides(n), scale(1.0f) {}

    CIL_FIELD(public, int32_t, sides, DerivedMarkAttribute);
    CIL_FIELD(public, float, scale);
    CIL_FIELD(private, Ref<System::String>, name);

public:
    CIL_METHOD(public, int32_t, GetSides, (), BaseMarkAttribute) { return sides; }
    CIL_METHOD(public, void, SetScale, (float s)) { scale = s; }
    CIL_VIRTUAL_METHOD(public, Ref<System::String>, Speak, ());
    CIL_METHOD(public, Ref<System::String>, Describe, (Ref<System::String> prefix, int32_t count));
    CIL_METHOD(public, void, Boom, ());
    CIL_METHOD(public, void, Outer, ());
    CIL_METHOD(public, void, ThrowBadAlloc, ());
    CIL_METHOD(public, void, ThrowStd, ());
    CIL_METHOD(public, void, ThrowInt, ());
    CIL_METHOD(public, void, Nothing, ()) {}
    CIL_STATIC_METHOD(public, int32_t, Add, (int32_t a, int32_t b)) { return a + b; }
    CIL_STATIC_METHOD(public, Vec3, Scale, (Vec3 v, float f)) { return Vec3{v.x * f, v.y * f, v.z * f}; }
    CIL_STATIC_METHOD(public, void, Increment, (int32_t & value)) { ++value; }
    CIL_STATIC_METHOD(public, Ref<Shape>, Make, (int32_t sides));
    CIL_STATIC_METHOD(public, int32_t, CallUnresolved, (int32_t x));
    CIL_STATIC_METHOD(public, int32_t, CallResolved, (int32_t x));
    CIL_STATIC_METHOD(public, int32_t, InvokeDepthInside, ());
    CIL_STATIC_METHOD(public, int32_t, CollectInside, ());
    CIL_PROPERTY(Sides, GetSides, );

    class Inner : public System::Object
    {
        CIL_CLASS(Inner, System::Object)
    public:
        Inner() {}
        CIL_FIELD(public, int32_t, depth);
    };
};

class Square : public Shape, public ISized
{
    CIL_CLASS(Square, Shape, ISized)
public:
    Square() { sides = 4; }
    CIL_FIELD(public, double, side);
    CIL_OVERRIDE_METHOD(public, Ref<System::String>, Speak, ());
};

// A managed wrapper of a native object: its first field is the native address.
class EngineWrapper : public System::Object
{
    CIL_CLASS(EngineWrapper, System::Object)
public:
    EngineWrapper() {}
    CIL_FIELD(public, void*, m_CachedPtr);
    CIL_FIELD(public, int32_t, extra);
};
CIL_ASSERT_OFFSET(EngineWrapper, m_CachedPtr, 16)

class Node : public System::Object
{
    CIL_CLASS(Node, System::Object)
public:
    Node() {}
    void Touch() { ++value; }
    CIL_FIELD(public, Ref<Node>, next);
    CIL_FIELD(public, int32_t, value);
    CIL_FIELD(public, Pair, pair);
    CIL_FIELD(public, Ref<System::Array>, items);
    // Static fields for reflection and the liveness walk.
    CIL_STATIC_FIELD(public, Ref<Node>, root);
    CIL_STATIC_FIELD(public, Pair, sharedPair);
};

// Records its finalizer runs by id.
class Finalizable : public System::Object
{
    CIL_CLASS(Finalizable, System::Object)
public:
    Finalizable() {}
    CIL_FIELD(public, int32_t, id);
    void Finalize() override;
};

class ThrowingFinalizer : public System::Object
{
    CIL_CLASS(ThrowingFinalizer, System::Object)
public:
    ThrowingFinalizer() {}
    void Finalize() override;
};

// Its class constructor raises.
class Broken : public System::Object
{
    CIL_CLASS(Broken, System::Object)
    CIL_CLASS_CONSTRUCTOR();

public:
    Broken() {}
    CIL_STATIC_METHOD(public, int32_t, Value, ()) { return 1; }
};

// Its class constructor counts its runs.
class Counted : public System::Object
{
    CIL_CLASS(Counted, System::Object)
    CIL_CLASS_CONSTRUCTOR() { ++runs; }

public:
    Counted() {}
    CIL_STATIC_METHOD(public, int32_t, Runs, ()) { return runs; }
    CIL_STATIC_FIELD(public, int32_t, runs);
};

// Counts its disposals; raises from Dispose when told to. Registered in the global namespace
// by the form that takes the name from the declaration, as is the enum Shade.
class DisposalCounter : public System::Object, public System::IDisposable
{
    CIL_CLASS(DisposalCounter, System::Object, System::IDisposable)
public:
    DisposalCounter() {}
    CIL_OVERRIDE_METHOD(public, void, Dispose, ())
    {
        ++disposals;
        if (raiseOnDispose)
            cilnat::RaiseNew<System::InvalidOperationException>("dispose failed");
    }
    CIL_FIELD(public, int32_t, disposals);
    CIL_FIELD(public, bool, raiseOnDispose);
};

// Members on both sides of a class defined inside it, whose own members come between theirs.
class Crate : public System::Object
{
    CIL_CLASS(Crate, System::Object)
public:
    Crate() {}
    CIL_FIELD(public, int32_t, width);
    CIL_METHOD(public, int32_t, GetWidth, ()) { return width; }

    class Lid : public System::Object
    {
        CIL_CLASS(Lid, System::Object)
    public:
        Lid() {}
        CIL_FIELD(public, bool, open);
        CIL_METHOD(public, void, Open, ()) { open = true; }
    };

    CIL_FIELD(public, Ref<Lid>, lid);
    CIL_METHOD(public, void, SetWidth, (int32_t w)) { width = w; }
    CIL_FIELD(public, float, weight);
};

enum class Shade : int32_t
{
    Light = 0,
    Dark = 1,
};

// Statics only: one its class constructor fills (counting its runs), one a test fills.
class StaticHolder : public System::Object
{
    CIL_CLASS(StaticHolder, System::Object)
    CIL_CLASS_CONSTRUCTOR()
    {
        ++runs;
        made = cilnat::NewObject<Node>();
    }

public:
    StaticHolder() {}
    CIL_STATIC_FIELD(public, Ref<Node>, made);
    CIL_STATIC_FIELD(public, Ref<Finalizable>, held);
    CIL_STATIC_FIELD(public, int32_t, runs);
};

class AbstractThing : public System::Object
{
    CIL_CLASS(AbstractThing, System::Object)
public:
    AbstractThing() {}
    CIL_ABSTRACT_METHOD(public, void, Do, ());
};

// Event receivers as UI components implement them: several interfaces on one class, all
// extending one empty root interface.
class IEventReceiver : public cilnat::Interface
{
    CIL_INTERFACE(IEventReceiver)
};
class IPointerEnterReceiver : public IEventReceiver
{
    CIL_INTERFACE(IPointerEnterReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandlePointerEnter, (int32_t pointerId));
};
class IPointerClickReceiver : public IEventReceiver
{
    CIL_INTERFACE(IPointerClickReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, int32_t, HandlePointerClick, (int32_t pointerId));
};
class ISubmitReceiver : public IEventReceiver
{
    CIL_INTERFACE(ISubmitReceiver, IEventReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, HandleSubmit, ());
};

class Button : public System::Object, public IPointerEnterReceiver, public IPointerClickReceiver, public ISubmitReceiver
{
    CIL_CLASS(Button, System::Object, IPointerEnterReceiver, IPointerClickReceiver, ISubmitReceiver)
public:
    Button() {}
    CIL_FIELD(public, int32_t, lastPointer);
    CIL_FIELD(public, int32_t, clicks);
    CIL_FIELD(public, int32_t, submits);
    // Another receiver the button hands its clicks to (held as an interface reference).
    CIL_FIELD(public, Ref<IPointerClickReceiver>, forwardTo);
    CIL_OVERRIDE_METHOD(public, void, HandlePointerEnter, (int32_t pointerId)) { lastPointer = pointerId; }
    CIL_OVERRIDE_METHOD(public, int32_t, HandlePointerClick, (int32_t pointerId));
    // Not registered: the interface's own record still reaches it.
    void HandleSubmit() override { ++submits; }
};

// Counts two per click: an override of an interface method in a derived class.
class RepeatButton : public Button
{
    CIL_CLASS(RepeatButton, Button)
public:
    RepeatButton() {}
    CIL_OVERRIDE_METHOD(public, int32_t, HandlePointerClick, (int32_t pointerId));
};

// Class constructors that take a while, one of which raises.
class SlowStatics : public System::Object
{
    CIL_CLASS(SlowStatics, System::Object)
    CIL_CLASS_CONSTRUCTOR();

public:
    SlowStatics() {}
    CIL_STATIC_FIELD(public, int32_t, value);
    CIL_STATIC_FIELD(public, int32_t, runs);
};
class SlowBroken : public System::Object
{
    CIL_CLASS(SlowBroken, System::Object)
    CIL_CLASS_CONSTRUCTOR();

public:
    SlowBroken() {}
    CIL_STATIC_FIELD(public, int32_t, value);
};
// Set by the slow class constructors when they start and finish.
std::atomic<bool>& SlowConstructorEntered();
std::atomic<int64_t>& SlowConstructorFinishedAt();

struct FinalizerRecord
{
    std::atomic<int> count{0};
    std::atomic<bool> onMainThread{false};
    std::atomic<int> invokeDepth{-1};
};
FinalizerRecord& FinalizerRecordFor(int id);
extern int gWatchedFinalizerId;

// A text writer that keeps what is written to it, one character at a time.
class CollectingWriter : public System::IO::TextWriter
{
    CIL_CLASS(CollectingWriter, System::IO::TextWriter)
public:
    CollectingWriter();
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::Text::Encoding>, get_Encoding, ());
    CIL_OVERRIDE_METHOD(public, void, Write, (char16_t value)) { text->Append(value); }
    using System::IO::TextWriter::Write;
    CIL_FIELD(public, cilnat::Ref<System::Text::StringBuilder>, text);
};

// The message of the managed exception f raises (and its class), or "<nothing raised>".
std::string Raised(const std::function<void()>& f, std::string* className = nullptr);

void RegisterTestImage();
cilnat::ImageInfo* TestImage();
const cilnat::MethodInfo* FindMethod(cilnat::ClassInfo* klass, const char* name);
std::string TestDataDir();
std::string MakeTempDir();
// Runs f on a new thread attached to the runtime that ends before this returns, so no
// stack of a live thread keeps what f allocated.
using testsupport::OnTemporaryThread;
int NativeTwice(int32_t x);
// The managed exception's message as UTF-8; "<none>" without an exception or a message.
std::string MessageOf(System::Exception* e);
} // namespace TestNs
