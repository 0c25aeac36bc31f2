/*
 * Passes the list's raw object pointer through an internal call and retypes the returned object as
 * an array; SafeLength supplies the count separately.
 */
#include "api/internal/NoAllocHelpers.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
cilnat::Ref<System::Array> NoAllocHelpers::ExtractArrayFromList(cilnat::Ref<System::Object> list)
{
    static constinit api::InternalCall<System::Object*(System::Object*)> extract(
        "TolvaEngine.NoAllocHelpers::ExtractArrayFromList(System.Object)");
    return cilnat::Ref<System::Array>::FromObject(extract(list.Object()));
}
} // namespace TolvaEngine
