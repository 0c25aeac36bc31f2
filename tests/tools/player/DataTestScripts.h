#pragma once
// "DataTestScripts.dll": a script whose serialized fields cover every kind a description
// gives (numbers, bools, strings, enums, vectors, colours, rectangles, arrays, lists, lists
// of nested serializable classes, references to objects, components and assets). Its Awake
// logs every value it read, one "name=value" pair after another, for the end-to-end check.
// DefaultSkinProbe reports the GUI's built-in skin. The test player and the tools tests
// register them after the build's own images.
#include "api/assets/TextAsset.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/math/Rect.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/network/Network.h"
#include "api/network/NetworkView.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "ui/core/Text.h"

namespace DataTestScripts
{
using cilnat::Ref;

enum class Direction : int32_t
{
    Left = 0,
    Right = 1,
    Up = 5,
};

class Waypoint : public System::Object
{
    CIL_CLASS(Waypoint, System::Object)
public:
    Waypoint() {}
    CIL_FIELD(public, Ref<System::String>, label);
    CIL_FIELD(public, TolvaEngine::Vector3, position);
    CIL_FIELD(public, float, wait);
};

class FieldKinds : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(FieldKinds, TolvaEngine::MonoBehaviour)
public:
    FieldKinds() {}
    CIL_FIELD(public, int32_t, count);
    CIL_FIELD(public, int64_t, big);
    CIL_FIELD(public, uint8_t, small);
    CIL_FIELD(public, float, ratio);
    CIL_FIELD(public, double, precise);
    CIL_FIELD(public, bool, flag);
    CIL_FIELD(public, Ref<System::String>, label);
    CIL_FIELD(public, Direction, direction);
    CIL_FIELD(public, TolvaEngine::Vector2, offset);
    CIL_FIELD(public, TolvaEngine::Vector3, target);
    CIL_FIELD(public, TolvaEngine::Color, tint);
    CIL_FIELD(public, TolvaEngine::Rect, area);
    CIL_FIELD(public, Ref<cilnat::Array<int32_t>>, numbers);
    CIL_FIELD(public, Ref<System::Collections::Generic::List<Ref<System::String>>>, names);
    CIL_FIELD(public, Ref<System::Collections::Generic::List<Ref<Waypoint>>>, waypoints);
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, other);
    CIL_FIELD(public, Ref<TolvaEngine::Transform>, otherTransform);
    CIL_FIELD(public, Ref<FieldKinds>, partner);
    CIL_FIELD(public, Ref<TolvaEngine::TextAsset>, notes);
    CIL_METHOD(private, void, Awake, ());
};

// Its Awake logs what the GUI's default skin holds: its name, how many of the twenty slot
// names find a style of that name, and each textured slot's background.
class DefaultSkinProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(DefaultSkinProbe, TolvaEngine::MonoBehaviour)
public:
    DefaultSkinProbe() {}
    CIL_METHOD(private, void, Awake, ());
};

// Starts a server from its Start through the project's network manager and logs what the
// manager's settings, its own network view and the layer's messages tell it.
class NetworkProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(NetworkProbe, TolvaEngine::MonoBehaviour)
public:
    NetworkProbe() {}
    CIL_METHOD(private, void, Start, ());
    CIL_METHOD(private, void, OnServerInitialized, (TolvaEngine::NetworkPlayer player));
    CIL_METHOD(private, void, OnDisconnectedFromServer, (TolvaEngine::NetworkDisconnection reason));
};

// Takes what UI controls hand the saved calls of their persistent events: each handler shows
// what it was given on its label ("level=-30", "muted=True") and logs the same line.
class ValueProbe : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ValueProbe, TolvaEngine::MonoBehaviour)
public:
    ValueProbe() {}
    CIL_FIELD(public, Ref<TolvaEngine::UI::Text>, levelLabel);
    CIL_FIELD(public, Ref<TolvaEngine::UI::Text>, muteLabel);
    CIL_FIELD(public, Ref<TolvaEngine::UI::Text>, noteLabel);
    CIL_METHOD(public, void, SetLevel, (float value));
    CIL_METHOD(public, void, SetMuted, (bool on));
    CIL_METHOD(public, void, SetName, (Ref<System::String> text));
    CIL_METHOD(public, void, SetChoice, (int32_t index));
    CIL_METHOD(public, void, SetScroll, (TolvaEngine::Vector2 position));
    CIL_METHOD(public, void, Note, (Ref<System::String> text));

private:
    void Show(const Ref<TolvaEngine::UI::Text>& label, Ref<System::String> line);
};

// The build's images (the engine script API and the sample's), then "DataTestScripts.dll".
void RegisterTestBuildScriptImages();
} // namespace DataTestScripts
