#include "datatools/BuiltinSkin.h"

#include <iterator>

#include <rapidjson/document.h>

#include "cilnat/Runtime.h"
#include "core/math/Color.h"
#include "datatools/DataToolsScripting.h"
#include "datatools/FieldPatcher.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/Object.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/scripts/MonoScript.h"

namespace
{
const char kSkinAssembly[] = "TolvaEngine.IMGUIModule.dll";
const char kSkinNamespace[] = "TolvaEngine";
const char kSkinClass[] = "GUISkin";
const char kSkinName[] = "GameSkin";
// Collections run after the skin is written: enough for the skin, its styles and their states.
constexpr int kSkinCollections = 4;

// The serialized slot fields in slot order, with the name each slot's style carries.
struct Slot
{
    const char* field;
    const char* name;
};
const Slot kSlots[] = {
    {"m_Box", "box"},
    {"m_Button", "button"},
    {"m_Toggle", "toggle"},
    {"m_Label", "label"},
    {"m_TextField", "textfield"},
    {"m_TextArea", "textarea"},
    {"m_Window", "window"},
    {"m_HorizontalSlider", "horizontalslider"},
    {"m_HorizontalSliderThumb", "horizontalsliderthumb"},
    {"m_VerticalSlider", "verticalslider"},
    {"m_VerticalSliderThumb", "verticalsliderthumb"},
    {"m_HorizontalScrollbar", "horizontalscrollbar"},
    {"m_HorizontalScrollbarThumb", "horizontalscrollbarthumb"},
    {"m_HorizontalScrollbarLeftButton", "horizontalscrollbarleftbutton"},
    {"m_HorizontalScrollbarRightButton", "horizontalscrollbarrightbutton"},
    {"m_VerticalScrollbar", "verticalscrollbar"},
    {"m_VerticalScrollbarThumb", "verticalscrollbarthumb"},
    {"m_VerticalScrollbarUpButton", "verticalscrollbarupbutton"},
    {"m_VerticalScrollbarDownButton", "verticalscrollbardownbutton"},
    {"m_ScrollView", "scrollview"},
};

// A background: a rounded-looking panel of one fill with a lighter one-pixel rim, drawn
// nine-sliced through the style's border (4 pixels on each side).
struct Background
{
    const char* slotField;
    const char* textureName;
    int64_t localIdentifier;
    ColorRGBA32 fill;
    ColorRGBA32 rim;
};
const Background kBackgrounds[] = {
    {"m_Box", "box", 11001, {38, 38, 38, 204}, {90, 90, 90, 230}},
    {"m_Button", "button", 11006, {64, 64, 64, 255}, {120, 120, 120, 255}},
    {"m_HorizontalScrollbarThumb", "horizontal scrollbar thumb", 11007, {110, 110, 110, 255}, {160, 160, 160, 255}},
    {"m_HorizontalScrollbar", "horizontal scrollbar", 11008, {26, 26, 26, 204}, {60, 60, 60, 204}},
    {"m_VerticalScrollbarThumb", "vertical scrollbar thumb", 11019, {110, 110, 110, 255}, {160, 160, 160, 255}},
    {"m_VerticalScrollbar", "vertical scrollbar", 11020, {26, 26, 26, 204}, {60, 60, 60, 204}},
    {"m_Window", "window", 11023, {30, 30, 30, 240}, {100, 100, 100, 255}},
};
constexpr int32_t kBackgroundSize = 12;

// The script manager made for the skin when the description made none.
MonoManager* gSkinManager = nullptr;
constexpr int32_t kBackgroundBorder = 4;

Texture2D* MakeBackground(const Background& background)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetName(background.textureName);
    texture->InitStorage(kBackgroundSize, kBackgroundSize, kTexFormatRGBA32, 0, 1, 1, 0);
    std::vector<ColorRGBA32> pixels(size_t(kBackgroundSize * kBackgroundSize));
    for (int32_t y = 0; y < kBackgroundSize; ++y)
        for (int32_t x = 0; x < kBackgroundSize; ++x)
        {
            const bool rim = x == 0 || y == 0 || x == kBackgroundSize - 1 || y == kBackgroundSize - 1;
            pixels[size_t(y * kBackgroundSize + x)] = rim ? background.rim : background.fill;
        }
    texture->SetPixels32(0, pixels.data(), int32_t(pixels.size()));
    return texture;
}

// Described references are the instance IDs of the objects made here.
class InstanceIDResolver : public ReferenceResolver
{
public:
    bool Resolve(const rapidjson::Value& value, const char*, int32_t& instanceID, std::string& error) override
    {
        if (!value.IsInt())
        {
            error = "expected an instance ID";
            return false;
        }
        instanceID = value.GetInt();
        return true;
    }
};

rapidjson::Value Offset(int32_t size, rapidjson::Document::AllocatorType& a)
{
    rapidjson::Value offset(rapidjson::kObjectType);
    offset.AddMember("m_Left", size, a);
    offset.AddMember("m_Right", size, a);
    offset.AddMember("m_Top", size, a);
    offset.AddMember("m_Bottom", size, a);
    return offset;
}

rapidjson::Value WhiteText(rapidjson::Document::AllocatorType& a)
{
    rapidjson::Value colour(rapidjson::kObjectType);
    for (const char* channel : {"r", "g", "b", "a"})
        colour.AddMember(rapidjson::StringRef(channel), 0.9, a);
    return colour;
}

// Every slot named; the textured slots with their background, border and padding.
void DescribeSlots(rapidjson::Document& fields, const std::vector<int32_t>& textures)
{
    auto& a = fields.GetAllocator();
    for (const Slot& slot : kSlots)
    {
        rapidjson::Value style(rapidjson::kObjectType);
        style.AddMember("m_Name", rapidjson::StringRef(slot.name), a);
        rapidjson::Value normal(rapidjson::kObjectType);
        for (size_t i = 0; i < std::size(kBackgrounds); ++i)
            if (std::string(kBackgrounds[i].slotField) == slot.field)
                normal.AddMember("m_Background", textures[i], a);
        const bool textured = normal.MemberCount() > 0;
        normal.AddMember("m_TextColor", WhiteText(a), a);
        style.AddMember("m_Normal", normal, a);
        if (textured)
        {
            style.AddMember("m_Border", Offset(kBackgroundBorder, a), a);
            style.AddMember("m_Padding", Offset(kBackgroundBorder, a), a);
        }
        fields.AddMember(rapidjson::StringRef(slot.field), style, a);
    }
}
} // namespace

bool MakeBuiltinSkin(std::vector<std::pair<Object*, int64_t>>& objects, std::string& error)
{
    if (!StartDataToolsScripting(error))
    {
        error = "the built-in skin: " + error;
        return false;
    }
    // The skin's style fields serialize only through a script manager that has loaded the GUI
    // module: a description without scripts has none, so one is made for the skin alone.
    if (GetMonoManager() == nullptr)
    {
        MonoManager* manager = static_cast<MonoManager*>(
            Object::Produce(TypeOf<MonoManager>(), TypeOf<MonoManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        const std::vector<core::string> names = BuildAssemblyNames();
        dynamic_array<int32_t> types(kMemTempAlloc);
        types.resize_initialized(names.size(), 0);
        manager->SetAssemblyNames(names, types);
        manager->AwakeAfterLoad(kDidLoadFromDisk);
        gSkinManager = manager;
    }
    ScriptingClassPtr klass = FindScriptingClass(kSkinAssembly, kSkinNamespace, kSkinClass);
    if (klass == nullptr)
    {
        error = std::string("the built-in skin: no class ") + kSkinNamespace + "." + kSkinClass + " in " + kSkinAssembly;
        return false;
    }
    MonoScript* script = CreateMonoScriptForClass(klass);
    if (script == nullptr)
    {
        error = "the built-in skin: its script asset could not be made";
        return false;
    }
    script->SetName(kSkinClass);
    objects.emplace_back(script, kBuiltinSkinScriptLocalID);

    std::vector<int32_t> textures;
    for (const Background& background : kBackgrounds)
    {
        Texture2D* texture = MakeBackground(background);
        objects.emplace_back(texture, background.localIdentifier);
        textures.push_back(texture->GetInstanceID());
    }

    MonoBehaviour* skin = static_cast<MonoBehaviour*>(
        Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    skin->Reset();
    objects.emplace_back(skin, kBuiltinSkinLocalID);
    skin->SetScript(script->GetInstanceID());
    if (skin->GetClass() == nullptr || !skin->IsInstanceValid())
    {
        error = "the built-in skin: the skin class made no script instance";
        return false;
    }

    // The skin's fields are set along its own type tree, then read back into its instance.
    rapidjson::Document fields(rapidjson::kObjectType);
    DescribeSlots(fields, textures);
    TypeTree tree;
    GenerateObjectTypeTree(*skin, tree, 0);
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> patched;
    InstanceIDResolver resolver;
    if (!WriteObjectToMemory(*skin, bytes, 0) ||
        !PatchSerializedFields(tree, bytes, fields, "GameSkin", resolver, patched, error) ||
        !ReadObjectFromMemory(*skin, patched, 0))
    {
        error = "the built-in skin: " + (error.empty() ? std::string("its fields could not be set") : error);
        return false;
    }
    skin->SetName(kSkinName);
    return true;
}

void ReleaseBuiltinSkinScriptManager()
{
    if (gSkinManager != nullptr)
    {
        if (GetMonoManager() == gSkinManager)
            SetGameManagerByIndex(kScriptManagerIndex, nullptr);
        DestroySingleObject(gSkinManager);
        gSkinManager = nullptr;
    }
    // The skin's script instance and the styles it held (and those its writing made) are
    // garbage now; the tools keep the runtime to the end of the process and reach no safe
    // point of their own, so their finalizers run here and free the styles' native records.
    cilnat::CollectUntilNoFinalizers(kSkinCollections);
}
