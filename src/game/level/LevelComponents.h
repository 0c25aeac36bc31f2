#pragma once
// Small types the scenes carry so that the data that names them loads and keeps its values: a
// trigger that re-arms the level's timed hint, a named list record and two behaviours with
// nothing to do.
#include "api/components/MonoBehaviour.h"
#include "api/physics2d/Physics2DComponents.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/String.h"

namespace Game
{
class TimedHint;

// Anything entering the trigger, whatever its tag, asks the hint for its prompt; the hint acts
// on the first request only.
class HintTrigger : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HintTrigger, TolvaEngine::MonoBehaviour)
public:
    HintTrigger() {}

    CIL_FIELD(public, cilnat::Ref<TimedHint>, hint);

    CIL_METHOD(public, void, OnTriggerEnter2D, (cilnat::Ref<TolvaEngine::Collider2D> other));
};

// A plain record of the game data; no script reads or writes it.
class NamedList : public System::Object
{
    CIL_CLASS(NamedList, System::Object)
public:
    using Items = System::Collections::Generic::List<cilnat::Ref<System::Object>>;

    // An empty name, a clear flag and a new, empty list.
    NamedList();

    CIL_METHOD(public, cilnat::Ref<System::String>, get_listName, ()) { return m_ListName; }
    CIL_METHOD(public, void, set_listName, (cilnat::Ref<System::String> value)) { m_ListName = value; }
    CIL_PROPERTY(listName, get_listName, set_listName);
    CIL_METHOD(public, bool, get_listFlag, ()) { return m_ListFlag; }
    CIL_METHOD(public, void, set_listFlag, (bool value)) { m_ListFlag = value; }
    CIL_PROPERTY(listFlag, get_listFlag, set_listFlag);
    CIL_METHOD(public, cilnat::Ref<Items>, get_items, ()) { return m_Items; }
    CIL_METHOD(public, void, set_items, (cilnat::Ref<Items> value)) { m_Items = value; }
    CIL_PROPERTY(items, get_items, set_items);

private:
    CIL_FIELD(private, cilnat::Ref<System::String>, m_ListName);
    CIL_FIELD(private, bool, m_ListFlag) = false;
    CIL_FIELD(private, cilnat::Ref<Items>, m_Items);
};

class PlaceholderBehaviourA : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PlaceholderBehaviourA, TolvaEngine::MonoBehaviour)
public:
    PlaceholderBehaviourA() {}
    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, Update, ()) {}
};

class PlaceholderBehaviourB : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PlaceholderBehaviourB, TolvaEngine::MonoBehaviour)
public:
    PlaceholderBehaviourB() {}
    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, Update, ()) {}
};
} // namespace Game
