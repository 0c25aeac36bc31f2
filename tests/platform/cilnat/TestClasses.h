#pragma once
// Managed classes the runtime tests exercise, registered in the image "CilnatTests.dll".
#include <atomic>
#include <functional>
#include <string>

#include "cilnat/Class.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/String.h"
#include "cilnat/System/Type.h"

namespace TestNs
{
using cilnat::Ref;

struct Vec3
{
    float x, y, z;
};

struct Pair
{
    int32_t a;
    Ref<System::String> label;   // a value type holding a reference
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

// Interface marker type (metadata only).
struct IDrawable
{
};
struct ISized
{
};

class Shape : public System::Object
{
    CIL_CLASS(Shape, System::Object)
public:
    Shape() : sides(3), scale(1.5f) {}
    explicit Shape(int32_t n) : sides(n), scale(1.0f) {}

    int32_t sides;
    float scale;
    Ref<System::String> name;

    int32_t GetSides() { return sides; }
    void SetScale(float s) { scale = s; }
    virtual Ref<System::String> Speak();
    Ref<System::String> Describe(Ref<System::String> prefix, int32_t count);
    void Boom();
    void Outer();
    void ThrowBadAlloc();
    void ThrowStd();
    void ThrowInt();
    void Nothing() {}
    static int32_t Add(int32_t a, int32_t b) { return a + b; }
    static Vec3 Scale(Vec3 v, float f) { return Vec3{v.x * f, v.y * f, v.z * f}; }
    static void Increment(int32_t& value) { ++value; }
    static Ref<Shape> Make(int32_t sides);
    static int32_t CallUnresolved(int32_t x);
    static int32_t CallResolved(int32_t x);
    static int32_t InvokeDepthInside();
    static int32_t CollectInside();

    class Inner : public System::Object
    {
        CIL_CLASS(Inner, System::Object)
    public:
        Inner() {}
        int32_t depth;
    };
};

class Square : public Shape
{
    CIL_CLASS(Square, Shape)
public:
    Square() { sides = 4; }
    double side;
    Ref<System::String> Speak() override;
};

// A managed wrapper of a native object: its first field is the native address.
class EngineWrapper : public System::Object
{
    CIL_CLASS(EngineWrapper, System::Object)
public:
    EngineWrapper() {}
    void* m_CachedPtr;
    int32_t extra;
};
CIL_ASSERT_OFFSET(EngineWrapper, m_CachedPtr, 16)

class Node : public System::Object
{
    CIL_CLASS(Node, System::Object)
public:
    Node() {}
    void Touch() { ++value; }
    Ref<Node> next;
    int32_t value;
    Pair pair;
    Ref<System::Array> items;
};

// Records its finalizer runs by id.
class Finalizable : public System::Object
{
    CIL_CLASS(Finalizable, System::Object)
public:
    Finalizable() {}
    int32_t id;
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
public:
    Broken() {}
    static void ClassConstructor();
    static int32_t Value() { return 1; }
};

// Its class constructor counts its runs.
class Counted : public System::Object
{
    CIL_CLASS(Counted, System::Object)
public:
    Counted() {}
    static void ClassConstructor() { ++runs; }
    static int32_t Runs() { return runs; }
    static int32_t runs;
};

class AbstractThing : public System::Object
{
    CIL_CLASS(AbstractThing, System::Object)
public:
    AbstractThing() {}
    virtual void Do() = 0;
};

// Static fields for reflection and the liveness walk.
struct Statics
{
    static Ref<Node> root;
    static Pair pair;
};

struct FinalizerRecord
{
    std::atomic<int> count{0};
    std::atomic<bool> onMainThread{false};
    std::atomic<int> invokeDepth{-1};
};
FinalizerRecord& FinalizerRecordFor(int id);
extern int gWatchedFinalizerId;

void RegisterTestImage();
cilnat::ImageInfo* TestImage();
const cilnat::MethodInfo* FindMethod(cilnat::ClassInfo* klass, const char* name);
std::string TestDataDir();
std::string MakeTempDir();
// Runs f on a new thread attached to the runtime that ends before this returns, so no
// stack of a live thread keeps what f allocated.
void OnTemporaryThread(const std::function<void()>& f);
int NativeTwice(int32_t x);
// The managed exception's message as UTF-8; "<none>" without an exception or a message.
std::string MessageOf(System::Exception* e);
} // namespace TestNs
