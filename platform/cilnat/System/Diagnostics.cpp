#include "cilnat/System/Diagnostics.h"

#include <algorithm>

#include "cilnat/ThreadState.h"

namespace System::Diagnostics
{
using cilnat::Ref;

Ref<Reflection::MethodInfo> StackFrame::GetMethod()
{
    return m_Method != nullptr ? Reflection::MethodInfo::For(m_Method) : nullptr;
}

StackTrace::StackTrace() { Capture(0); }

StackTrace::StackTrace(int32_t skipFrames, bool) { Capture(skipFrames); }

void StackTrace::Capture(int32_t skipFrames)
{
    // Frames deeper than the shadow stack's capacity are not recorded.
    const cilnat::ThreadState& state = cilnat::CurrentThreadState();
    const int32_t recorded = std::min(state.depth, cilnat::ThreadState::kShadowCapacity);
    const int32_t skip = std::clamp(skipFrames, 0, recorded);
    // Copied first: making the frame objects can run managed code (a collection) but never
    // changes this thread's stack below the current frame.
    std::vector<const cilnat::MethodInfo*> methods;
    for (int32_t i = recorded - 1 - skip; i >= 0; --i)
        methods.push_back(state.frames[i]);
    frames = cilnat::Array<Ref<StackFrame>>::New(int32_t(methods.size()));
    for (size_t i = 0; i < methods.size(); ++i)
    {
        Ref<StackFrame> frame = cilnat::NewObject<StackFrame>();
        frame->m_Method = methods[i];
        (*frames)[int32_t(i)] = frame;
    }
}

int32_t StackTrace::get_FrameCount() { return frames->Length(); }

Ref<StackFrame> StackTrace::GetFrame(int32_t index)
{
    if (uint32_t(index) >= uint32_t(frames->Length()))
        return nullptr;
    return (*frames)[index];
}
} // namespace System::Diagnostics
