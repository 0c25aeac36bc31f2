#pragma once
// Small level components: the result sign, which shows one of three sprites chosen by the
// scene's switches and, for the first, opens the level-select screen; the message relay, which
// passes one message to every script of its hierarchy; three marker components and an empty
// record class that the scene data names as types.
#include "api/components/MonoBehaviour.h"
#include "api/rendering/Sprite.h"

namespace Game
{
class ResultSign : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ResultSign, TolvaEngine::MonoBehaviour)
public:
    ResultSign() {}

    CIL_FIELD(public, bool, firstChoice) = false;
    CIL_FIELD(public, bool, secondChoice) = false;
    CIL_FIELD(public, bool, thirdChoice) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, firstSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, secondSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, thirdSprite);
    // What Show puts on the renderer; a set switch replaces the scene's value at Start.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, shownSprite);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ()) {}
    // Reached by name; any argument is ignored.
    CIL_METHOD(public, void, Show, ());
    CIL_METHOD(public, void, ContinueToLevelSelect, ());
};

class MessageRelay : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(MessageRelay, TolvaEngine::MonoBehaviour)
public:
    MessageRelay() {}
    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, Update, ()) {}
    // A hierarchy without a receiver is reported by the engine.
    CIL_METHOD(public, void, Relay, ());
};

class MarkerBehaviourA : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(MarkerBehaviourA, TolvaEngine::MonoBehaviour)
public:
    MarkerBehaviourA() {}
};

class MarkerBehaviourB : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(MarkerBehaviourB, TolvaEngine::MonoBehaviour)
public:
    MarkerBehaviourB() {}
};

class MarkerBehaviourC : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(MarkerBehaviourC, TolvaEngine::MonoBehaviour)
public:
    MarkerBehaviourC() {}
};

class PlainRecord : public System::Object
{
    CIL_CLASS(PlainRecord, System::Object)
public:
    PlainRecord() {}
};
} // namespace Game
