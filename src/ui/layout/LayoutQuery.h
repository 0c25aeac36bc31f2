#pragma once
// TolvaEngine.UI.LayoutQuery: the minimum, preferred and flexible size of an object, combining
// every layout source on it: the highest priority offering a value of 0 or more decides, the
// largest value among sources of that priority wins, the first in component order on ties.
#include "api/transforms/RectTransform.h"
#include "ui/layout/LayoutInterfaces.h"

namespace TolvaEngine::UI
{
class LayoutQuery : public System::Object
{
    CIL_CLASS(LayoutQuery, System::Object)
public:
    using Selector = float (*)(const cilnat::Ref<ILayoutSource>& source);

    CIL_STATIC_METHOD(public, float, MinSize, (cilnat::Ref<RectTransform> rect, int32_t axis));
    CIL_STATIC_METHOD(public, float, PreferredSize, (cilnat::Ref<RectTransform> rect, int32_t axis));
    CIL_STATIC_METHOD(public, float, FlexibleSize, (cilnat::Ref<RectTransform> rect, int32_t axis));
    CIL_STATIC_METHOD(public, float, MinWidth, (cilnat::Ref<RectTransform> rect));
    // Never below the min width.
    CIL_STATIC_METHOD(public, float, PreferredWidth, (cilnat::Ref<RectTransform> rect));
    CIL_STATIC_METHOD(public, float, FlexibleWidth, (cilnat::Ref<RectTransform> rect));
    CIL_STATIC_METHOD(public, float, MinHeight, (cilnat::Ref<RectTransform> rect));
    CIL_STATIC_METHOD(public, float, PreferredHeight, (cilnat::Ref<RectTransform> rect));
    CIL_STATIC_METHOD(public, float, FlexibleHeight, (cilnat::Ref<RectTransform> rect));

    // 0 for a null or destroyed rect; the fallback (and no source) when no source offers a value.
    static float QueryProperty(cilnat::Ref<RectTransform> rect, Selector selector, float fallback);
    static float QueryProperty(cilnat::Ref<RectTransform> rect, Selector selector, float fallback,
                               cilnat::Ref<ILayoutSource>& source);

    static float SelectMinWidth(const cilnat::Ref<ILayoutSource>& s) { return s->get_minWidth(); }
    static float SelectPreferredWidth(const cilnat::Ref<ILayoutSource>& s) { return s->get_preferredWidth(); }
    static float SelectFlexibleWidth(const cilnat::Ref<ILayoutSource>& s) { return s->get_flexibleWidth(); }
    static float SelectMinHeight(const cilnat::Ref<ILayoutSource>& s) { return s->get_minHeight(); }
    static float SelectPreferredHeight(const cilnat::Ref<ILayoutSource>& s) { return s->get_preferredHeight(); }
    static float SelectFlexibleHeight(const cilnat::Ref<ILayoutSource>& s) { return s->get_flexibleHeight(); }

private:
    LayoutQuery() {}
};
} // namespace TolvaEngine::UI
