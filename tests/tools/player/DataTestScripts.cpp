/*
 * Turns the state of script components into log lines that tests match as plain text. The engine's
 * callbacks read serialized fields or engine objects, build one line and log it in a single call,
 * with null references written as "null" where a name or text is expected. The value setters share
 * one path that logs the line and can also show it on a label. Registration makes the classes
 * known under the assembly and class names that scene descriptions use, so a rename has to be made
 * on both sides.
 */
#include "DataTestScripts.h"

#include <mutex>

#include "api/imgui/GUIUtility.h"
#include "api/logging/Debug.h"
#include "cilnat/Registration.h"
#include "scripts/BuildScriptImages.h"

namespace DataTestScripts
{
using System::String;

namespace
{
Ref<String> Text(Ref<String> text) { return text == nullptr ? String::New("null") : text; }
Ref<String> NameOf(Ref<TolvaEngine::Object> object) { return object == nullptr ? String::New("null") : object->get_name(); }
// The leading empty string makes each + a string concatenation; a float followed by "," would not
// compile.
Ref<String> Vector(TolvaEngine::Vector3 v) { return String::New("") + v.x + "," + v.y + "," + v.z; }
} // namespace

void FieldKinds::Awake()
{
    // The casts print small and direction as numbers, such as 200 and 5. Field order, separators
    // and spacing are all part of the text the tests search for.
    Ref<String> line = String::New("FieldKinds count=") + count + " big=" + big + " small=" + int32_t(small) + " ratio=" + ratio +
                       " precise=" + precise + " flag=" + flag + " label=" + Text(label) + " direction=" + int32_t(direction) +
                       " offset=" + offset.x + "," + offset.y + " target=" + Vector(target) + " tint=" + tint.r + "," + tint.g +
                       "," + tint.b + "," + tint.a + " area=" + area.get_x() + "," + area.get_y() + "," + area.get_width() + "," +
                       area.get_height() + " numbers=";
    // The null check sits in the loop condition, so a null array prints nothing after "numbers=",
    // just as an empty one does. The names and waypoints loops work the same way.
    for (int32_t i = 0; numbers != nullptr && i < numbers->Length(); ++i)
        line = line + (i > 0 ? "," : "") + (*numbers)[i];
    line = line + " names=";
    for (int32_t i = 0; names != nullptr && i < names->Count(); ++i)
        line = line + (i > 0 ? "," : "") + Text((*names)[i]);
    line = line + " waypoints=";
    for (int32_t i = 0; waypoints != nullptr && i < waypoints->Count(); ++i)
    {
        // Entries are split by ";" because the position already uses commas: two waypoints give
        // "start@0,0,0/0.5;end@4,0.5,0/1". A null entry prints "null" and keeps its place.
        Ref<Waypoint> w = (*waypoints)[i];
        line = line + (i > 0 ? ";" : "") + (w == nullptr ? String::New("null") : Text(w->label) + "@" + Vector(w->position) + "/" + w->wait);
    }
    // "(same)" appears only when the Transform reference leads back to the very object that other
    // holds, which equal names alone would not show. Reading the partner's count, as in
    // "Partner/42", shows that the reference reached a component with its own data.
    line = line + " other=" + NameOf(other) + " otherTransform=" + NameOf(otherTransform) +
           (otherTransform != nullptr && other != nullptr && otherTransform->get_gameObject() == other ? "(same)" : "") +
           " partner=" + NameOf(partner) + (partner != nullptr ? String::New("/") + partner->count : String::New("")) +
           " notes=" + NameOf(notes);
    TolvaEngine::Debug::Log(line);
}

void DefaultSkinProbe::Awake()
{
    Ref<TolvaEngine::GUISkin> skin = TolvaEngine::GUIUtility::get_defaultSkin();
    // Everything below dereferences the skin, so a missing one gets its own line and ends here.
    if (skin == nullptr)
    {
        TolvaEngine::Debug::Log(String::New("DefaultSkin none"));
        return;
    }
    // A slot counts only if the style found also carries the slot's name, so a style that is
    // present but unnamed lowers the total.
    int32_t found = 0;
    for (const char* name : TolvaEngine::GUISkin::kSlotNames)
    {
        Ref<TolvaEngine::GUIStyle> style = skin->FindStyle(String::New(name));
        found += style != nullptr && style->get_name() != nullptr && style->get_name()->Equals(String::New(name)) ? 1 : 0;
    }
    Ref<String> line = String::New("DefaultSkin name=") + NameOf(skin) + " slots=" + found;
    // The order here is the order in the logged line. The label comes last as the style expected
    // to have no background, which prints as "label=null".
    const Ref<TolvaEngine::GUIStyle> textured[] = {skin->get_box(), skin->get_button(), skin->get_window(),
                                                   skin->get_horizontalScrollbar(), skin->get_verticalScrollbar(),
                                                   skin->FindStyle(String::New("horizontalscrollbarthumb")),
                                                   skin->FindStyle(String::New("verticalscrollbarthumb")),
                                                   skin->get_label()};
    for (const Ref<TolvaEngine::GUIStyle>& style : textured)
        line = line + " " + Text(style->get_name()) + "=" + NameOf(style->get_normal()->get_background());
    TolvaEngine::Debug::Log(line);
}

void NetworkProbe::Start()
{
    // The server is started before the line is built, so the server flag and player index below
    // show the state after the call.
    const TolvaEngine::NetworkConnectionError started = TolvaEngine::Network::InitializeServer(2, 0, false);
    Ref<String> line = String::New("NetworkProbe sendRate=") + TolvaEngine::Network::get_sendRate() +
                       " start=" + int32_t(started) + " server=" + TolvaEngine::Network::get_isServer() +
                       " player=" + TolvaEngine::Network::get_player().index;
    // The view is looked up on the probe's own game object. Without one, the line simply ends
    // after the player index.
    Ref<TolvaEngine::NetworkView> view =
        Ref<TolvaEngine::NetworkView>::FromObject(get_gameObject()->GetComponent(System::TypeOps::Of<TolvaEngine::NetworkView>()).Object());
    if (view != nullptr)
        line = line + " view=" + view->get_viewID().get_id() + (view->get_viewID().get_isSceneView() ? "/scene" : "/allocated") +
               " owner=" + view->get_owner().index + " mine=" + view->get_isMine() + " observed=" + NameOf(view->get_observed());
    TolvaEngine::Debug::Log(line);
}

void NetworkProbe::OnServerInitialized(TolvaEngine::NetworkPlayer player)
{
    TolvaEngine::Debug::Log(String::New("NetworkProbe OnServerInitialized ") + player.index);
}

void NetworkProbe::OnDisconnectedFromServer(TolvaEngine::NetworkDisconnection reason)
{
    TolvaEngine::Debug::Log(String::New("NetworkProbe OnDisconnectedFromServer ") + int32_t(reason));
}

// The log line gets the "ValueProbe " prefix and the label the bare text: SetLevel(0.5) logs
// "ValueProbe level=0.5" and shows "level=0.5". With a null label the value is still logged.
void ValueProbe::Show(const Ref<TolvaEngine::UI::Text>& label, Ref<String> line)
{
    TolvaEngine::Debug::Log(String::New("ValueProbe ") + line);
    if (label != nullptr)
        label->set_text(line);
}

void ValueProbe::SetLevel(float value) { Show(levelLabel, String::New("level=") + value); }
void ValueProbe::SetMuted(bool on) { Show(muteLabel, String::New("muted=") + on); }
// SetName, SetChoice, SetScroll and Note write to the same label, so it shows whichever was called
// last; the log keeps them all.
void ValueProbe::SetName(Ref<String> text) { Show(noteLabel, String::New("name=") + Text(text)); }
void ValueProbe::SetChoice(int32_t index) { Show(noteLabel, String::New("choice=") + index); }
void ValueProbe::SetScroll(TolvaEngine::Vector2 position) { Show(noteLabel, String::New("scroll=") + position.x + "," + position.y); }
void ValueProbe::Note(Ref<String> text) { Show(noteLabel, String::New("note=") + Text(text)); }

void RegisterTestBuildScriptImages()
{
    sample::RegisterBuildScriptImages();
    static std::once_flag once;
    // The image is built once per process however often this function is called, while the
    // sample's registration above runs on each call.
    std::call_once(once, [] {
        cilnat::ImageBuilder image("DataTestScripts.dll");
        image.Enum<Direction>("", "Direction");
        // Waypoint is not a component, so it is marked serializable here; its values are described
        // inline in the waypoints field.
        image.Class<Waypoint>("", "Waypoint", cilnat::kTypeAttrPublic | cilnat::kTypeAttrSerializable);
        image.Class<FieldKinds>("", "FieldKinds");
        image.Class<DefaultSkinProbe>("", "DefaultSkinProbe");
        image.Class<NetworkProbe>("", "NetworkProbe");
        image.Class<ValueProbe>("", "ValueProbe");
    });
}
} // namespace DataTestScripts
