#include "api/rendering/CullingGroup.h"

#include <cstring>

#include "api/bindings/InternalCall.h"
#include "api/objects/NativeOwner.h"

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
    if (nativeGroupPtr != nullptr)
        FinalizerFailure();
}
void CullingGroup::Finalize() { api::FinalizeNativeOwner(*this, &CullingGroup::ReportIfUndisposed); }

void CullingGroup::SendEvents(cilnat::Ref<CullingGroup> cullingGroup, void* eventsPtr, int32_t count)
{
    CullingGroup* group = cullingGroup.operator->();
    if (group->onStateChanged.Get() == nullptr)
        return;
    const uint8_t* records = static_cast<const uint8_t*>(eventsPtr);
    for (int32_t i = 0; i < count; ++i)
    {
        CullingGroupEvent record;
        std::memcpy(&record, records + size_t(i) * sizeof(CullingGroupEvent), sizeof(record));
        // Read again for every record: a callback that clears it ends delivery.
        group->onStateChanged->Invoke(record);
    }
}
} // namespace TolvaEngine
