/*
 * Raises the missing-record exception for GetNativeRecordOrThrow, outside the template.
 */
#include "scripting/bindings/BindingChecks.h"

namespace binding_detail
{
void RaiseNoNativeRecord() { RaiseNullReferenceException("GetRef"); }
} // namespace binding_detail
