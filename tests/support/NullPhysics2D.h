#pragma once
// A 2D physics module that does nothing: tests derive their recorders from it and override
// only the operations they watch.
#include "objects/modules/ModuleInterfaces.h"

class NullPhysics2D : public IPhysics2D
{
public:
    MonoObject* CreateCollision2D(const void*) override { return nullptr; }
    void InitializeWorld() override {}
    void DestroyWorld() override {}
    void RecreateWorldIfEmpty() override {}
    void SetGravity(float, float) override {}
    void DestroyAllContacts() override {}
};
