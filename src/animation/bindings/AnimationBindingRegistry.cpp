#include "animation/bindings/AnimationBindingRegistry.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace
{
AnimationBindingRegistry* gRegistry = nullptr;
}

AnimationBindingRegistry::AnimationBindingRegistry() : m_Classes(kMemDynamicArray) { std::fill_n(m_Slots, kSlotCount, nullptr); }

bool AnimationBindingRegistry::RegisterBinding(const RuntimeTypeInfo* type, int32_t slot, IAnimationBinding* binding)
{
    if (slot < 0 || slot >= kSlotCount)
    {
        ErrorStringMsg("Animation binding slot %d is outside the registry's %d slots", slot, kSlotCount);
        return false;
    }
    m_Classes.push_back(ClassEntry{type, slot});
    m_Slots[slot] = binding;
    return true;
}

IAnimationBinding* AnimationBindingRegistry::GetCustomBinding(int32_t slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_Slots[slot] : nullptr;
}

AnimationBindingRegistry* GetAnimationBindingRegistry() { return gRegistry; }

void CreateAnimationBindingRegistry()
{
    if (gRegistry == nullptr)
        gRegistry = TOLVA_NEW(AnimationBindingRegistry, kMemAnimation)();
}

void DestroyAnimationBindingRegistry() { TOLVA_DELETE(gRegistry, kMemAnimation); }
