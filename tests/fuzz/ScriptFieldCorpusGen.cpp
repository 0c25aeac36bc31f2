// Writes the seed corpus of the script field reader's fuzz target: the script fields of a
// component holding every entry type, filled and at their defaults.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "imgui/GUIStyle.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/ScriptFieldWorld.h"
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "serialize/cache/MemoryCacher.h"
#include "serialize/transfer/TransferStreamReader.h"

namespace
{
// The bytes are the bare field stream, with no header or length in front, because the fuzz target
// reads its whole input from offset 0. InitWrite must bind the cache before the transfer, and
// CompleteWriting must run before the vector is returned, since a cached writer may still hold the
// last bytes.
std::vector<uint8_t> WriteFields(MonoBehaviour& behaviour)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cacher(bytes);
    TransferStreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(cacher);
    TransferScriptFields(writer, behaviour.GetInstance(), behaviour.GetClass(), behaviour.GetScriptCache());
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// A skin's fields: named slot styles with margins and colours, and two custom styles.
void FillSkin(MonoBehaviour& skin)
{
    ScriptingClassPtr styleClass = EngineTestClass("GUIStyle");
    // One number sets several fields, so styles differ from each other. A margin of 2 gives left
    // and right 2, top padding 3, a fixed height of 8 and word wrap on; a margin of 3 gives 12 and
    // wrap off.
    auto newStyle = [&](const char* name, int32_t margin) {
        ScriptingObjectPtr style = NewConstructedObject(styleClass);
        ::GUIStyle& record = *WrappedNativeValue<::GUIStyle>(style);
        record.name = name;
        record.margin.left = record.margin.right = margin;
        record.padding.top = margin + 1;
        record.states[0].textColor = ColorRGBAf(0.9f, 0.9f, 0.9f, 1.0f);
        record.fixedHeight = float(margin * 4);
        record.wordWrap = margin % 2 == 0;
        return style;
    };
    const char* const slots[] = {"m_Box", "m_Button", "m_Toggle", "m_Label", "m_Window", "m_HorizontalScrollbar",
                                 "m_HorizontalScrollbarThumb", "m_VerticalScrollbar", "m_ScrollView"};
    int32_t margin = 1;
    // Adding 2 to the pointer skips "m_", so the style in m_Box is named "Box". The nine slots
    // take margins 1 to 9.
    for (const char* slot : slots)
        InstanceField<ScriptingObjectPtr>(skin, slot) = newStyle(slot + 2, margin++);
    // The elements are references to style objects, hence the pointer size.
    ScriptingArrayPtr custom = ScriptingArrayNew(styleClass, sizeof(void*), 2);
    ScriptingArraySetObject(custom, 0, newStyle("health", 2));
    ScriptingArraySetObject(custom, 1, newStyle("button", 3));
    InstanceField<ScriptingArrayPtr>(skin, "m_CustomStyles") = custom;
}

// A path that cannot be opened leaves the stream failed, so the write does nothing and the result
// is false.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    if (!StartScriptFieldWorld())
        return 1;
    const std::string folder = argv[1];
    MonoBehaviour* defaults = NewScriptComponent("Everything");
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    MonoBehaviour* filled = NewScriptComponent("Everything");
    FillEverything(*filled, *enemy);
    MonoBehaviour* skin = NewScriptComponent("SkinFields");
    FillSkin(*skin);
    // The first failed save skips the rest. The world is stopped after the last one, because
    // WriteFields still reads the live components.
    const bool saved = Save(folder + "/defaults.bin", WriteFields(*defaults)) && Save(folder + "/filled.bin", WriteFields(*filled)) &&
                       Save(folder + "/guiskin.bin", WriteFields(*skin));
    StopScriptFieldWorld();
    return saved ? 0 : 1;
}
