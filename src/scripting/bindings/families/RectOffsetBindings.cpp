// TolvaEngine.RectOffset: the managed object owns four native integers (left, right, top,
// bottom), kept in its first field from Init until the finalizer's Cleanup.
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/NativeRecords.h"

namespace
{
// The record behind a managed RectOffset, with all four sides starting at zero. Init creates it
// and ties it to the managed object, the accessors find it again through Offsets, which throws if
// there is none, and Cleanup frees it. Creation and release name the same memory label,
// kMemDefault, and have to stay paired. The sums are computed on each call and not stored.
struct RectOffsetRecord
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

RectOffsetRecord& Offsets(ScriptingObjectPtr self) { return GetNativeRecordOrThrow<RectOffsetRecord>(self); }

void Init(ScriptingObjectPtr self) { CreateNativeRecord<RectOffsetRecord>(self, kMemDefault); }
void Cleanup(ScriptingObjectPtr self) { FreeNativeRecord<RectOffsetRecord>(self, kMemDefault); }

// The side is a template argument, a pointer to member, so each instantiation is a plain function
// whose address can be registered.
template<int32_t RectOffsetRecord::*Side>
int32_t Get(ScriptingObjectPtr self)
{
    return Offsets(self).*Side;
}
template<int32_t RectOffsetRecord::*Side>
void Set(ScriptingObjectPtr self, int32_t value)
{
    Offsets(self).*Side = value;
}

int32_t GetHorizontal(ScriptingObjectPtr self)
{
    const RectOffsetRecord& r = Offsets(self);
    // Signed overflow is undefined in C++, so the sum is made unsigned: 2147483647 + 1 gives
    // -2147483648.
    return int32_t(uint32_t(r.left) + uint32_t(r.right)); // wraps like the managed sum
}
int32_t GetVertical(ScriptingObjectPtr self)
{
    const RectOffsetRecord& r = Offsets(self);
    // Negative sides still add up correctly: 5 and -8 make 4294967293 unsigned, which is -3 as
    // int32_t.
    return int32_t(uint32_t(r.top) + uint32_t(r.bottom));
}
} // namespace

void RegisterRectOffsetBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.RectOffset::Init", &Init);
    registrar.Add("TolvaEngine.RectOffset::Cleanup", &Cleanup);
    registrar.Add("TolvaEngine.RectOffset::get_left", &Get<&RectOffsetRecord::left>);
    registrar.Add("TolvaEngine.RectOffset::set_left", &Set<&RectOffsetRecord::left>);
    registrar.Add("TolvaEngine.RectOffset::get_right", &Get<&RectOffsetRecord::right>);
    registrar.Add("TolvaEngine.RectOffset::set_right", &Set<&RectOffsetRecord::right>);
    registrar.Add("TolvaEngine.RectOffset::get_top", &Get<&RectOffsetRecord::top>);
    registrar.Add("TolvaEngine.RectOffset::set_top", &Set<&RectOffsetRecord::top>);
    registrar.Add("TolvaEngine.RectOffset::get_bottom", &Get<&RectOffsetRecord::bottom>);
    registrar.Add("TolvaEngine.RectOffset::set_bottom", &Set<&RectOffsetRecord::bottom>);
    registrar.Add("TolvaEngine.RectOffset::get_horizontal", &GetHorizontal);
    registrar.Add("TolvaEngine.RectOffset::get_vertical", &GetVertical);
}
