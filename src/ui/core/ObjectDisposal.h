#pragma once
// TolvaEngine.UI.ObjectDisposal: how the UI library destroys the engine objects it made. In
// play mode destruction is deferred to the end of the frame (a game object is first taken out
// of its hierarchy so that nothing below it is found meanwhile); outside it, at once.
#include "api/objects/Object.h"

namespace TolvaEngine::UI
{
class ObjectDisposal : public System::Object
{
    CIL_CLASS(ObjectDisposal, System::Object)
public:
    CIL_STATIC_METHOD(public, void, Dispose, (cilnat::Ref<TolvaEngine::Object> obj));
    // Deferred everywhere but in the editor, which this player never is.
    CIL_STATIC_METHOD(public, void, DisposeNow, (cilnat::Ref<TolvaEngine::Object> obj));

private:
    ObjectDisposal() {}
};
} // namespace TolvaEngine::UI
