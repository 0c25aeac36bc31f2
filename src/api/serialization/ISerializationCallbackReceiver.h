#pragma once
// TolvaEngine.ISerializationCallbackReceiver: a serializable class that wants to tidy its
// fields before they are saved and to rebuild what it derives from them after loading.
#include "cilnat/Class.h"

namespace TolvaEngine
{
class ISerializationCallbackReceiver : public cilnat::Interface
{
    CIL_INTERFACE(ISerializationCallbackReceiver)
public:
    CIL_ABSTRACT_METHOD(public, void, OnBeforeSerialize, ());
    CIL_ABSTRACT_METHOD(public, void, OnAfterDeserialize, ());
};
} // namespace TolvaEngine
