/*
 * Connects a script's culling group to the engine: it forwards disposal, converts the group to and
 * from its native record, and delivers state changes to the callback. nativeGroupPtr links these
 * paths, since its value decides whether finalization has anything to report.
 */
#include "api/rendering/CullingGroup.h"

#include <cstring>
#include <type_traits>

#include "api/bindings/InternalCall.h"
#include "api/objects/NativeOwner.h"
#include "cilnat/NativeFunction.h"

namespace TolvaEngine
{
void CullingGroup::Dispose()
{
    static constinit api::InternalCall<void(System::Object*)> dispose("TolvaEngine.CullingGroup::Dispose()");
    dispose(this);
}
void CullingGroup::FinalizerFailure()
{
    static constinit api::InternalCall<void(System::Object*)> failure("TolvaEngine.CullingGroup::FinalizerFailure()");
    failure(this);
}

void CullingGroup::ReportIfUndisposed()
{
    // Dispose zeroes the pointer, so a group disposed earlier passes through finalization
    // silently.
    if (nativeGroupPtr != nullptr)
        FinalizerFailure();
}
void CullingGroup::Finalize() { api::FinalizeNativeOwner(*this, &CullingGroup::ReportIfUndisposed); }

using StateChangedNative = cilnat::NativeFunction<CullingGroup::StateChanged>;
// Keeps the hand-written pointer type in the header equal to the one the delegate conversion uses.
static_assert(std::is_same_v<StateChangedNative::Pointer, CullingGroup::StateChangedFunction>);

void CullingGroup::Marshal::ToNative(const CullingGroup& group, Record& record)
{
    record.nativeGroupPtr = group.nativeGroupPtr;
    record.onStateChanged = StateChangedNative::ToPointer(group.onStateChanged);
}
void CullingGroup::Marshal::FromNative(const Record& record, CullingGroup& group)
{
    group.nativeGroupPtr = record.nativeGroupPtr;
    group.onStateChanged = StateChangedNative::ToDelegate(record.onStateChanged);
}

void CullingGroup::SendEvents(cilnat::Ref<CullingGroup> cullingGroup, void* eventsPtr, int32_t count)
{
    CullingGroup* group = cullingGroup.operator->();
    // Without a callback the buffer is never read.
    if (group->onStateChanged.Get() == nullptr)
        return;
    const uint8_t* records = static_cast<const uint8_t*>(eventsPtr);
    for (int32_t i = 0; i < count; ++i)
    {
        CullingGroupEvent record;
        // Copying into a local puts no alignment demand on eventsPtr; record 2, for example,
        // starts at byte 16.
        std::memcpy(&record, records + size_t(i) * sizeof(CullingGroupEvent), sizeof(record));
        // Read again for every record: a callback that clears it ends delivery.
        group->onStateChanged->Invoke(record);
    }
}
} // namespace TolvaEngine
