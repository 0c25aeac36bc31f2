// The classes of "TolvaEngine.CoreModule.dll" that scripts build on and the engine steps them
// through: behaviour scripts and coroutine handles, yield instructions, component attributes
// and their queries, asynchronous operations, transforms and rect transforms, stack traces,
// coroutine set-up and the wall clock.
#include "api/async/AsyncOperation.h"
#include "api/components/AttributeHelperEngine.h"
#include "api/components/ComponentAttributes.h"
#include "api/components/MonoBehaviour.h"
#include "api/diagnostics/SetupCoroutine.h"
#include "api/diagnostics/StackTraceUtility.h"
#include "api/diagnostics/WallClock.h"
#include "api/attributes/NativeClassNameAttribute.h"
#include "api/modules/ImageHelpers.h"
#include "api/modules/ScriptApiModules.h"
#include "api/objects/FailedToLoadScriptObject.h"
#include "api/transforms/RectOffset.h"
#include "api/transforms/RectTransform.h"

namespace api
{
namespace
{
using namespace cilnat;
const uint32_t kInternalStatic = kTypeAttrNotPublic | kTypeAttrAbstract | kTypeAttrSealed | kTypeAttrBeforeFieldInit;
} // namespace

void RegisterCoreModuleScripts(ImageBuilder& image)
{
    using namespace TolvaEngine;

    // Yield instructions and coroutines.
    image.Class<YieldInstruction>("TolvaEngine", "YieldInstruction", kLayoutClass);
    image.Class<WaitForEndOfFrame>("TolvaEngine", "WaitForEndOfFrame", kSealed);
    image.Class<WaitForFixedUpdate>("TolvaEngine", "WaitForFixedUpdate", kSealed);
    image.Class<WaitForSeconds>("TolvaEngine", "WaitForSeconds", kSealed | kTypeAttrSequentialLayout);
    image.Class<CustomYieldInstruction>("TolvaEngine", "CustomYieldInstruction", kTypeAttrPublic | kTypeAttrAbstract);
    image.Class<WaitForSecondsRealtime>("TolvaEngine", "WaitForSecondsRealtime", kTypeAttrPublic);
    image.Class<Coroutine>("TolvaEngine", "Coroutine", kSealed | kTypeAttrSequentialLayout);
    image.Class<MonoBehaviour>("TolvaEngine", "MonoBehaviour", kTypeAttrPublic);
    image.Class<FailedToLoadScriptObject>("TolvaEngine", "FailedToLoadScriptObject", kLayoutClass);
    image.Class<AsyncOperation>("TolvaEngine", "AsyncOperation", kLayoutClass);

    // Component attributes and the engine's questions about them.
    image.Class<ComponentMenuAttribute>("TolvaEngine", "ComponentMenuAttribute", kSealed);
    image.Class<DisallowMultipleInclusionAttribute>("TolvaEngine", "DisallowMultipleInclusionAttribute", kSealed);
    image.Class<RunInEditModeAttribute>("TolvaEngine", "RunInEditModeAttribute", kSealed);
    image.Class<DefaultExecutionOrder>("TolvaEngine", "DefaultExecutionOrder", kTypeAttrPublic);
    image.Class<AttributeHelperEngine>("TolvaEngine", "AttributeHelperEngine", kInternalStatic);

    // Transforms.
    EnumWithValues<Space>(image, "TolvaEngine", "Space", {{"World", 0}, {"Self", 1}});
    image.Class<Transform>("TolvaEngine", "Transform", kTypeAttrPublic);
    image.Class<Transform::Enumerator>("TolvaEngine", "Enumerator", kTypeAttrNestedPrivate).NestedIn<Transform>();
    image.Class<RectTransform>("TolvaEngine", "RectTransform", kSealed)
        .Attribute<Attr<NativeClassNameAttribute, Literal("UI::RectTransform")>>();
    image.Class<RectTransform::ReapplyDrivenProperties>("TolvaEngine", "ReapplyDrivenProperties", kTypeAttrNestedPublic | kTypeAttrSealed)
        .NestedIn<RectTransform>();
    EnumWithValues<RectTransform::ParentEdge>(image, "TolvaEngine", "ParentEdge", {{"Left", 0}, {"Right", 1}, {"Top", 2}, {"Bottom", 3}});
    EnumWithValues<RectTransform::RectAxis>(image, "TolvaEngine", "RectAxis", {{"Horizontal", 0}, {"Vertical", 1}});
    image.Class<RectOffset>("TolvaEngine", "RectOffset", kLayoutClass);

    // The engine's own entry points: stack traces, coroutine steps, the wall clock.
    image.Class<StackTraceUtility>("TolvaEngine", "StackTraceUtility", kSealed);
    image.Class<SetupCoroutine>("TolvaEngine", "SetupCoroutine", kTypeAttrNotPublic);
    image.Class<WallClock>("TolvaEngine", "WallClock", kInternalStatic);
}
} // namespace api
