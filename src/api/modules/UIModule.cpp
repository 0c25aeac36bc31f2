// The classes of "TolvaEngine.UIModule.dll": the canvas components and the rect transform utility.
#include "api/attributes/NativeClassNameAttribute.h"
#include "api/modules/ScriptApiModules.h"
#include "api/ui/CanvasRenderer.h"
#include "api/ui/RectTransformUtility.h"
#include "cilnat/Registration.h"
#include "cilnat/System/Reflection.h"

namespace api
{
void RegisterUIModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    using namespace TolvaEngine;
    const uint32_t sealed = kTypeAttrPublic | kTypeAttrSealed;
    // Equal to kStaticClass in ImageHelpers.h, which is not included here.
    const uint32_t staticClass = kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed | kTypeAttrBeforeFieldInit;

    ClassInfo* renderMode = image.Enum<RenderMode>("TolvaEngine", "RenderMode");
    AddEnumValue(renderMode, "ScreenSpaceOverlay", 0);
    AddEnumValue(renderMode, "ScreenSpaceCamera", 1);
    AddEnumValue(renderMode, "WorldSpace", 2);
    // The attribute and its text are template arguments, so the native name "UI::Canvas" is fixed
    // at compile time. It is recorded beside the managed name "Canvas" and does not replace it.
    image.Class<Canvas>("TolvaEngine", "Canvas", sealed).Attribute<Attr<NativeClassNameAttribute, Literal("UI::Canvas")>>();
    // The delegate's declaring type comes from NestedIn; the namespace and short name alone would
    // describe a top-level class.
    image.Class<Canvas::WillRenderCanvases>("TolvaEngine", "WillRenderCanvases", kTypeAttrNestedPublic | kTypeAttrSealed)
        .NestedIn<Canvas>();
    // Interfaces have their own builder call, which is given no type flags here.
    image.Interface<IRaycastFilter>("TolvaEngine", "IRaycastFilter");
    image.Class<CanvasGroup>("TolvaEngine", "CanvasGroup", sealed);
    image.Class<CanvasRenderer>("TolvaEngine", "CanvasRenderer", sealed);
    // Removing the public bit keeps abstract, sealed and BeforeFieldInit, giving an internal
    // static class.
    image.Class<UISystemProfilerApi>("TolvaEngine", "UISystemProfilerApi", staticClass & ~kTypeAttrPublic);
    // The sample kinds nest in the profiler class ("TolvaEngine.UISystemProfilerApi/SampleType").
    ClassInfo* sampleType = image.Enum<UISystemProfilerApi::SampleType>("TolvaEngine", "SampleType");
    // Stores the address of a function that yields the declaring class, not the class itself, so
    // the link can wait until the registry is finalised.
    sampleType->declaringResolver = &ClassSlotValue<UISystemProfilerApi>;
    AddEnumValue(sampleType, "Layout", 0);
    AddEnumValue(sampleType, "Render", 1);
    image.Class<RectTransformUtility>("TolvaEngine", "RectTransformUtility", sealed);
}
} // namespace api
