#pragma once
// TolvaEngine.UI.UIBehaviourBase: the base of every UI component. Each engine message a UI
// component reacts to has an overridable handler here (empty in the base), found by the engine
// by name; subclasses override and call the base handler.
#include "api/components/MonoBehaviour.h"

namespace TolvaEngine::UI
{
class UIBehaviourBase : public MonoBehaviour
{
    CIL_CLASS(UIBehaviourBase, MonoBehaviour)
public:
    UIBehaviourBase() {}

    CIL_VIRTUAL_METHOD(protected, void, Awake, ()) {}
    CIL_VIRTUAL_METHOD(protected, void, OnEnable, ()) {}
    CIL_VIRTUAL_METHOD(protected, void, Start, ()) {}
    CIL_VIRTUAL_METHOD(protected, void, OnDisable, ()) {}
    CIL_VIRTUAL_METHOD(protected, void, OnDestroy, ()) {}
    CIL_VIRTUAL_METHOD(protected, void, OnRectTransformDimensionsChange, ()) {}
    CIL_VIRTUAL_METHOD(protected, void, OnBeforeTransformParentChanged, ()) {}
    CIL_VIRTUAL_METHOD(protected, void, OnTransformParentChanged, ()) {}
    CIL_VIRTUAL_METHOD(protected, void, OnDidApplyAnimationProperties, ()) {}
    CIL_VIRTUAL_METHOD(protected, void, OnCanvasGroupChanged, ()) {}
    CIL_VIRTUAL_METHOD(protected, void, OnCanvasHierarchyChanged, ()) {}

    // Enabled, on a game object active in the hierarchy. A narrower test calls this one first.
    CIL_VIRTUAL_METHOD(public, bool, IsActive, ()) { return get_isActiveAndEnabled(); }
    // The native component is gone (the engine's equality with null).
    CIL_VIRTUAL_METHOD(public, bool, IsDestroyed, ());
};
} // namespace TolvaEngine::UI
