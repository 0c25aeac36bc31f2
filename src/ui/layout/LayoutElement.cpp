/*
 * Funnels value changes and lifecycle callbacks into one dirty mark, which requests a layout
 * rebuild only for an active element.
 */
#include "ui/layout/LayoutElement.h"

#include "ui/core/PropertySetter.h"
#include "ui/layout/LayoutRebuildTask.h"

namespace TolvaEngine::UI
{
template<class T>
void LayoutElement::Assign(T& field, T value)
{
    if (PropertySetter::AssignValue(field, value))
        MarkDirty();
}
// The inline setters in the header call this template, whose body is only here, so a setter for a
// further type needs its own instantiation to link.
template void LayoutElement::Assign<bool>(bool&, bool);
template void LayoutElement::Assign<float>(float&, float);
template void LayoutElement::Assign<int32_t>(int32_t&, int32_t);

void LayoutElement::MarkDirty()
{
    if (!IsActive())
        return;
    LayoutRebuildTask::MarkForRebuild(cilnat::As<RectTransform>(Component::get_transform()));
}

void LayoutElement::OnEnable()
{
    UIBehaviourBase::OnEnable();
    MarkDirty();
}

void LayoutElement::OnDisable()
{
    MarkDirty();
    UIBehaviourBase::OnDisable();
}
} // namespace TolvaEngine::UI
