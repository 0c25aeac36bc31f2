#pragma once
// TolvaEngine.UI.PropertySetter: the assignment every UI property setter goes through. Each form
// stores the new value only when it differs from the stored one and says whether it did, so the
// setters mark their component dirty only for real changes.
#include <cmath>
#include <type_traits>

#include "api/math/Color.h"
#include "api/math/Vector2.h"
#include "cilnat/Class.h"

namespace TolvaEngine::UI
{
class PropertySetter : public System::Object
{
    CIL_CLASS(PropertySetter, System::Object)
public:
    // The four channels compared with plain float equality: a NaN channel is always a change.
    static bool AssignColor(Color& field, Color value)
    {
        if (field.r == value.r && field.g == value.g && field.b == value.b && field.a == value.a)
            return false;
        field = value;
        return true;
    }

    // The value type's own equality; two NaNs count as equal, as the default comparer has it.
    // A Vector2 compares its components exactly, not with the near-equality of its == operator.
    template<class T>
    static bool AssignValue(T& field, const T& value)
    {
        if constexpr (std::is_floating_point_v<T>)
        {
            if (SameFloat(field, value))
                return false;
        }
        else if constexpr (std::is_same_v<T, Vector2>)
        {
            if (SameFloat(field.x, value.x) && SameFloat(field.y, value.y))
                return false;
        }
        else if (field == value)
            return false;
        field = value;
        return true;
    }

    // A null field is unchanged only by null; otherwise the stored object's own Equals decides
    // (an engine object's: a destroyed object equals null, so the stale reference is kept).
    template<class T>
    static bool AssignReference(cilnat::Ref<T>& field, const cilnat::Ref<T>& value)
    {
        if (field.Object() == nullptr)
        {
            if (value.Object() == nullptr)
                return false;
        }
        else if (field.Object()->Equals(cilnat::Ref<System::Object>::FromObject(value.Object())))
            return false;
        field = value;
        return true;
    }

private:
    PropertySetter() {}
    template<class F>
    static bool SameFloat(F a, F b)
    {
        return a == b || (std::isnan(a) && std::isnan(b));
    }
};
} // namespace TolvaEngine::UI
