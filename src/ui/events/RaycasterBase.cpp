/*
 * Keeps one static list of the enabled raycasters: each adds itself in OnEnable and removes itself
 * in OnDisable. An override of either has to call this version, or the list goes out of step.
 */
#include "ui/events/RaycasterBase.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

Ref<System::String> RaycasterBase::ToString()
{
    Ref<Camera> cam = get_raycastCamera();
    std::string text = "gameObject: " + get_gameObject()->get_name()->ToUtf8() + "\n";
    text += "raycastCamera: " + (cam == nullptr ? std::string("null") : cam->get_name()->ToUtf8()) + "\n";
    text += "sortOrderPriority: " + std::to_string(get_sortOrderPriority()) + "\n";
    text += "renderOrderPriority: " + std::to_string(get_renderOrderPriority());
    return System::String::New(text.c_str());
}

void RaycasterBase::OnEnable()
{
    UIBehaviourBase::OnEnable();
    RaycasterRegistry::Add(Ref<RaycasterBase>(this));
}

void RaycasterBase::OnDisable()
{
    RaycasterRegistry::Remove(Ref<RaycasterBase>(this));
    UIBehaviourBase::OnDisable();
}

void RaycasterRegistry::ClassConstructor() { s_Raycasters = RaycasterList::New(); }

void RaycasterRegistry::Add(Ref<RaycasterBase> raycaster)
{
    Ref<RaycasterList> all = s_Raycasters.Get();
    // Adding a raycaster twice keeps one entry, so a single Remove is enough to take it out.
    if (all->IndexOf(raycaster) < 0)
        all->Add(raycaster);
}

void RaycasterRegistry::Remove(Ref<RaycasterBase> raycaster)
{
    Ref<RaycasterList> all = s_Raycasters.Get();
    all->Remove(raycaster);
}

// Returns the live list, not a copy, so enabling or disabling a raycaster while walking it changes
// the walk.
Ref<RaycasterRegistry::RaycasterList> RaycasterRegistry::All() { return s_Raycasters.Get(); }
} // namespace TolvaEngine::UI
