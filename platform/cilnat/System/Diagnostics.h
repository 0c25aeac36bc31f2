#pragma once
// System.Diagnostics.StackTrace and StackFrame over the calling thread's shadow stack of
// managed frames (pushed by runtime invokes, delegate calls and coroutine steps). Frames know
// their method; file names and line numbers are not recorded, so a frame has none.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Reflection.h"

namespace System::Diagnostics
{
class StackFrame : public Object
{
    CIL_CLASS(StackFrame, Object)
public:
    StackFrame() {}
    // The frame's method; null for a frame the runtime could not name.
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<Reflection::MethodInfo>, GetMethod, ());
    // Null: no file information is kept.
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<String>, GetFileName, ()) { return nullptr; }
    CIL_VIRTUAL_METHOD(public, int32_t, GetFileLineNumber, ()) { return 0; }

    CIL_FIELD(internal, const cilnat::MethodInfo*, m_Method);
};

class StackTrace : public Object
{
    CIL_CLASS(StackTrace, Object)
public:
    // The caller's stack, innermost frame first.
    StackTrace();
    // Leaves out the innermost skipFrames frames. fNeedFileInfo changes nothing (no file
    // information is kept).
    CIL_CONSTRUCTOR(public, StackTrace, (int32_t skipFrames, bool fNeedFileInfo));
    CIL_VIRTUAL_METHOD(public, int32_t, get_FrameCount, ());
    // Null for an index outside the frames.
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<StackFrame>, GetFrame, (int32_t index));
    CIL_PROPERTY(FrameCount, get_FrameCount, );

    CIL_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<StackFrame>>>, frames);

private:
    void Capture(int32_t skipFrames);
};
} // namespace System::Diagnostics
