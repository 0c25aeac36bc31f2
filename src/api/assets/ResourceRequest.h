#pragma once
// TolvaEngine.ResourceRequest: an asynchronous operation that keeps the System.Type of the
// resource it asked for. The type is a managed reference, so the request cannot cross
// platform invoke: its marshalling refuses, naming the field.
#include "api/async/AsyncOperation.h"
#include "api/bindings/Marshalling.h"
#include "cilnat/System/Type.h"

namespace TolvaEngine
{
class ResourceRequest : public AsyncOperation
{
    CIL_CLASS(ResourceRequest, AsyncOperation)
public:
    ResourceRequest() {}
    CIL_FIELD(internal, cilnat::Ref<System::Type>, m_Type);

public:
    struct Record
    {
        void* m_Ptr;
        void* m_Type;
    };
    using Marshal = api::FieldMarshalling<&ResourceRequest::m_Type, &Record::m_Type>;
};
} // namespace TolvaEngine
