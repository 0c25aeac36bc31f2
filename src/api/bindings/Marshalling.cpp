/*
 * Composes the MarshalDirectiveException message for a managed-reference field, turning the
 * field's offset back into its name through the class's field list.
 */
#include "api/bindings/Marshalling.h"

#include <string>

#include "cilnat/System/Exception.h"

namespace api
{
void RaiseReferenceFieldMarshaling(cilnat::ClassInfo* klass, int32_t fieldOffset)
{
    // The question marks remain when the class is null or no instance field has that offset.
    std::string field = "?";
    std::string type = klass != nullptr ? klass->name : std::string("?");
    if (klass != nullptr)
        for (const cilnat::FieldInfo* f : klass->fields)
            if (f->offset == fieldOffset && (f->flags & cilnat::kFieldAttrStatic) == 0)
                field = f->name;
    std::string message = "Cannot marshal field '" + field + "' of type '" + type +
                          "': Reference type field marshaling is not supported.";
    cilnat::RaiseNew<System::Runtime::InteropServices::MarshalDirectiveException>(message.c_str());
}
} // namespace api
