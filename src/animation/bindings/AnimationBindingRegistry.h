#pragma once
// The animator's registry of custom animation bindings: the binding object in each slot and
// the classes that registered one. Subsystems that animate their own properties (renderers,
// sprites, scripts, rect transforms) register through the animation module's interface at
// start-up, before any binding is made. One registry exists while the module is initialised.
#include <cstdint>

#include "core/containers/dynamic_array.h"

class IAnimationBinding;
struct RuntimeTypeInfo;

class AnimationBindingRegistry
{
public:
    static constexpr int32_t kSlotCount = 31;

    struct ClassEntry
    {
        const RuntimeTypeInfo* type;
        int32_t slot;
    };

    AnimationBindingRegistry();
    // Appends the class entry and puts the binding into the slot; a slot outside 0 to 30 is
    // refused with an error.
    bool RegisterBinding(const RuntimeTypeInfo* type, int32_t slot, IAnimationBinding* binding);
    // The binding in the slot, or null.
    IAnimationBinding* GetCustomBinding(int32_t slot) const;
    const dynamic_array<ClassEntry>& GetClassEntries() const { return m_Classes; }

private:
    IAnimationBinding* m_Slots[kSlotCount];
    dynamic_array<ClassEntry> m_Classes;
};

// Null before the module initialises and after its cleanup.
AnimationBindingRegistry* GetAnimationBindingRegistry();
void CreateAnimationBindingRegistry();
void DestroyAnimationBindingRegistry();
