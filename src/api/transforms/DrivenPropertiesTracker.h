#pragma once
// The record UI layout components keep of the rect transform properties they drive. Only the
// editor needs to know which properties are driven; in the player it holds nothing and its
// members do nothing.
#include "api/objects/Object.h"
#include "api/transforms/RectTransform.h"
#include "cilnat/Class.h"

namespace TolvaEngine
{
struct DrivenPropertiesTracker
{
    CIL_VALUE_TYPE(DrivenPropertiesTracker)
    // A value type takes at least one byte; this one holds nothing else.
    CIL_FIELD(private, uint8_t, m_Empty) = 0;

public:
    CIL_METHOD(public, void, Add, (cilnat::Ref<Object> driver, cilnat::Ref<RectTransform> rectTransform, int32_t drivenProperties))
    {
        (void)driver;
        (void)rectTransform;
        (void)drivenProperties;
    }
    CIL_METHOD(public, void, Clear, ()) {}
};
} // namespace TolvaEngine
