#pragma once
// AnimatedPropertyEvaluator: float curves bound to fields of one managed object, evaluated
// and written together. The animation module hands it to other modules (through its
// interface) for properties they animate themselves.
#include <cstddef>
#include <vector>

#include "animation/bindings/ScriptFieldBinding.h"
#include "animation/clips/CurveRecords.h"

class Object;

// The float-curve records to evaluate.
struct AnimatedPropertyDescription
{
    const FloatCurve* curves = nullptr;
    size_t count = 0;
};

class AnimatedPropertyEvaluator
{
public:
    // Each record's attribute path is bound to a field of the target's managed object; the
    // records that do not bind are left out. A null target gives no entries.
    AnimatedPropertyEvaluator(const AnimatedPropertyDescription& description, Object* target);
    virtual ~AnimatedPropertyEvaluator();
    AnimatedPropertyEvaluator(const AnimatedPropertyEvaluator&) = delete;
    AnimatedPropertyEvaluator& operator=(const AnimatedPropertyEvaluator&) = delete;

    // Writes each curve's value at the time into the managed object's data: a curve of one
    // key gives that key's value.
    virtual void Evaluate(void* data, float time);
    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        ScriptFieldBinding binding;
        AnimationCurve curve;
    };
    std::vector<Entry> m_Entries;
};
