/*
 * Resolves attribute paths to script fields once, in the constructor, so that Evaluate only
 * samples the curves and writes the results. The data pointer is passed to Evaluate on each call
 * and isn't kept.
 */
#include "animation/legacy/AnimatedPropertyEvaluator.h"

#include "animation/module/AnimationScriptCalls.h"
#include "objects/base/Object.h"

AnimatedPropertyEvaluator::AnimatedPropertyEvaluator(const AnimatedPropertyDescription& description, Object* target)
{
    if (target == nullptr)
        return;
    const void* managed = GetAnimationScriptCalls().GetComponentManagedObject(*target);
    // Without a managed object there is nothing to bind to; the entry list stays empty and
    // Evaluate writes nothing.
    if (managed == nullptr)
        return;
    for (size_t i = 0; i < description.count; ++i)
    {
        const FloatCurve& record = description.curves[i];
        Entry entry;
        if (!BindScriptFieldPath(record.attribute.c_str(), managed, entry.binding))
            continue;
        entry.curve = record.curve;
        m_Entries.push_back(std::move(entry));
    }
}

AnimatedPropertyEvaluator::~AnimatedPropertyEvaluator() = default;

void AnimatedPropertyEvaluator::Evaluate(void* data, float time)
{
    for (Entry& entry : m_Entries)
    {
        const float value = entry.curve.GetKeyCount() == 1 ? entry.curve.GetKey(0).value : entry.curve.Evaluate(time);
        WriteAnimatedScriptField(entry.binding, data, value);
    }
}
