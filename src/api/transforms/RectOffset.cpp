/*
 * Exposes the four edge offsets of a native object that Init creates and Cleanup releases. Edges
 * are not stored on this side: getters and setters go straight to the engine, so Init has to run
 * before any of them. Finalize chooses between releasing the native object and leaving it alone.
 */
#include "api/transforms/RectOffset.h"

#include "api/bindings/InternalCall.h"
#include "api/formatting/TextFormat.h"
#include "api/objects/NativeOwner.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using EdgeGetter = api::InternalCall<int32_t(System::Object*)>;
using EdgeSetter = api::InternalCall<void(System::Object*, int32_t)>;
} // namespace

RectOffset::RectOffset() { Init(); }

void RectOffset::Init()
{
    static constinit api::InternalCall<void(System::Object*)> init("TolvaEngine.RectOffset::Init()");
    init(this);
}

void RectOffset::Cleanup()
{
    static constinit api::InternalCall<void(System::Object*)> cleanup("TolvaEngine.RectOffset::Cleanup()");
    cleanup(this);
}

void RectOffset::Finalize()
{
    // Without a source style this object cleans up its own native half. With one, only the base
    // finalizer runs and Cleanup is skipped, so the native half is left in place.
    if (m_SourceStyle.Get() == nullptr)
        api::FinalizeNativeOwner(*this, &RectOffset::Cleanup);
    else
        System::Object::Finalize();
}

int32_t RectOffset::get_left()
{
    static constinit EdgeGetter get("TolvaEngine.RectOffset::get_left()");
    return get(this);
}
void RectOffset::set_left(int32_t value)
{
    static constinit EdgeSetter set("TolvaEngine.RectOffset::set_left(System.Int32)");
    set(this, value);
}
int32_t RectOffset::get_right()
{
    static constinit EdgeGetter get("TolvaEngine.RectOffset::get_right()");
    return get(this);
}
void RectOffset::set_right(int32_t value)
{
    static constinit EdgeSetter set("TolvaEngine.RectOffset::set_right(System.Int32)");
    set(this, value);
}
int32_t RectOffset::get_top()
{
    static constinit EdgeGetter get("TolvaEngine.RectOffset::get_top()");
    return get(this);
}
void RectOffset::set_top(int32_t value)
{
    static constinit EdgeSetter set("TolvaEngine.RectOffset::set_top(System.Int32)");
    set(this, value);
}
int32_t RectOffset::get_bottom()
{
    static constinit EdgeGetter get("TolvaEngine.RectOffset::get_bottom()");
    return get(this);
}
void RectOffset::set_bottom(int32_t value)
{
    static constinit EdgeSetter set("TolvaEngine.RectOffset::set_bottom(System.Int32)");
    set(this, value);
}
int32_t RectOffset::get_horizontal()
{
    // The sum is asked of the engine rather than added up from left and right here.
    static constinit EdgeGetter get("TolvaEngine.RectOffset::get_horizontal()");
    return get(this);
}
int32_t RectOffset::get_vertical()
{
    static constinit EdgeGetter get("TolvaEngine.RectOffset::get_vertical()");
    return get(this);
}

Ref<System::String> RectOffset::ToString()
{
    // The slots follow the placeholders, left, right, top, bottom: edges 1, 2, 3 and 4 in that
    // order give "RectOffset (l:1 r:2 t:3 b:4)". Each integer is boxed because the array holds
    // object references.
    Ref<cilnat::Array<Ref<System::Object>>> args = cilnat::Array<Ref<System::Object>>::New(4);
    (*args)[0] = cilnat::Box<int32_t>(get_left());
    (*args)[1] = cilnat::Box<int32_t>(get_right());
    (*args)[2] = cilnat::Box<int32_t>(get_top());
    (*args)[3] = cilnat::Box<int32_t>(get_bottom());
    return TextFormat::Format(System::String::New("RectOffset (l:{0} r:{1} t:{2} b:{3})"), args);
}
} // namespace TolvaEngine
