#pragma once
// TolvaEngine.RectOffset: four integer edges (left, right, top, bottom) in a native record.
// Made with no arguments it owns its record (Init) and frees it when finalized (Cleanup);
// made from a style it borrows the style's record and frees nothing.
#include "api/bindings/Marshalling.h"
#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class RectOffset : public System::Object
{
    CIL_CLASS(RectOffset, System::Object)
public:
    RectOffset();
    CIL_CONSTRUCTOR(public, RectOffset, (cilnat::Ref<System::Object> sourceStyle, void* source))
        : m_Ptr(source), m_SourceStyle(sourceStyle) {}
    CIL_FIELD(internal, void*, m_Ptr);
    // The style that owns the record when borrowed; null when the offset owns it.
    CIL_FIELD(private, cilnat::Ref<System::Object>, m_SourceStyle);

public:
    CIL_METHOD(public, int32_t, get_left, ());
    CIL_METHOD(public, void, set_left, (int32_t value));
    CIL_METHOD(public, int32_t, get_right, ());
    CIL_METHOD(public, void, set_right, (int32_t value));
    CIL_METHOD(public, int32_t, get_top, ());
    CIL_METHOD(public, void, set_top, (int32_t value));
    CIL_METHOD(public, int32_t, get_bottom, ());
    CIL_METHOD(public, void, set_bottom, (int32_t value));
    // left + right and top + bottom.
    CIL_METHOD(public, int32_t, get_horizontal, ());
    CIL_METHOD(public, int32_t, get_vertical, ());
    CIL_PROPERTY(left, get_left, set_left);
    CIL_PROPERTY(right, get_right, set_right);
    CIL_PROPERTY(top, get_top, set_top);
    CIL_PROPERTY(bottom, get_bottom, set_bottom);
    CIL_PROPERTY(horizontal, get_horizontal, );
    CIL_PROPERTY(vertical, get_vertical, );
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());
    // An owned record is freed (Cleanup) before the base finalizer runs, which runs also
    // when Cleanup raises.
    void Finalize() override;

private:
    CIL_METHOD(private, void, Init, ());
    CIL_METHOD(private, void, Cleanup, ());
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::RectOffset, m_Ptr, 16)
