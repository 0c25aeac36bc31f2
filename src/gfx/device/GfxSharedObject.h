#pragma once
// A record shared between the main thread and the render thread (texture and mesh data the
// device releases by command). It carries the memory label it was allocated with and an
// atomic reference count; whoever drops the last reference destroys it and frees it with that
// label.
#include "core/memory/SharedObject.h"

class GfxSharedObject : public ThreadSharedObject<GfxSharedObject>
{
public:
    explicit GfxSharedObject(MemLabelId label) : ThreadSharedObject(label) {}
    virtual ~GfxSharedObject() = default;
};
