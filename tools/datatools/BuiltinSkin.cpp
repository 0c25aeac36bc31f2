#include "datatools/BuiltinSkin.h"

#include <cstring>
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

// The skin's textures, drawn simply: panels of one fill with a one-pixel rim, the toggle's
// box (with a check in its "on" forms) in the top left corner of a transparent square, the
// sliders' thin tracks and their thumbs. Each state of a control has its own colours.
enum class Shape
{
    kPanel,
    kToggle,
    kToggleChecked,
    kHorizontalTrack,
    kVerticalTrack,
};

struct SkinTexture
{
    const char* name;  // "GameSkin/<name>.png" in the built-in resources
    Shape shape;
    int32_t width;
    int32_t height;
    ColorRGBA32 fill;
    ColorRGBA32 rim;
};

// In the built-in resources' order: local identifier 11001 + index.
const SkinTexture kTextures[] = {
    {"box", Shape::kPanel, 12, 12, {38, 38, 38, 204}, {90, 90, 90, 230}},
    {"button active", Shape::kPanel, 12, 12, {30, 30, 30, 255}, {210, 210, 210, 255}},
    {"button hover", Shape::kPanel, 12, 12, {84, 84, 84, 255}, {160, 160, 160, 255}},
    {"button on hover", Shape::kPanel, 12, 12, {66, 100, 146, 255}, {150, 190, 240, 255}},
    {"button on", Shape::kPanel, 12, 12, {48, 78, 120, 255}, {110, 150, 200, 255}},
    {"button", Shape::kPanel, 12, 12, {64, 64, 64, 255}, {120, 120, 120, 255}},
    {"horizontal scrollbar thumb", Shape::kPanel, 12, 12, {110, 110, 110, 255}, {160, 160, 160, 255}},
    {"horizontal scrollbar", Shape::kPanel, 12, 12, {26, 26, 26, 204}, {60, 60, 60, 204}},
    {"horizontalslider", Shape::kHorizontalTrack, 12, 12, {26, 26, 26, 230}, {80, 80, 80, 230}},
    {"slider thumb active", Shape::kPanel, 10, 12, {90, 90, 90, 255}, {220, 220, 220, 255}},
    {"slider thumb", Shape::kPanel, 10, 12, {110, 110, 110, 255}, {160, 160, 160, 255}},
    {"slidert humb hover", Shape::kPanel, 10, 12, {130, 130, 130, 255}, {190, 190, 190, 255}},
    {"toggle active", Shape::kToggle, 18, 18, {24, 24, 24, 255}, {210, 210, 210, 255}},
    {"toggle hover", Shape::kToggle, 18, 18, {56, 56, 56, 255}, {160, 160, 160, 255}},
    {"toggle on hover", Shape::kToggleChecked, 18, 18, {66, 100, 146, 255}, {150, 190, 240, 255}},
    {"toggle on", Shape::kToggleChecked, 18, 18, {48, 78, 120, 255}, {110, 150, 200, 255}},
    {"toggle on active", Shape::kToggleChecked, 18, 18, {32, 56, 92, 255}, {210, 210, 210, 255}},
    {"toggle", Shape::kToggle, 18, 18, {40, 40, 40, 255}, {120, 120, 120, 255}},
    {"vertical scrollbar thumb", Shape::kPanel, 12, 12, {110, 110, 110, 255}, {160, 160, 160, 255}},
    {"vertical scrollbar", Shape::kPanel, 12, 12, {26, 26, 26, 204}, {60, 60, 60, 204}},
    {"verticalslider", Shape::kVerticalTrack, 12, 12, {26, 26, 26, 230}, {80, 80, 80, 230}},
    {"window on", Shape::kPanel, 12, 12, {36, 36, 36, 245}, {160, 160, 160, 255}},
    {"window", Shape::kPanel, 12, 12, {30, 30, 30, 240}, {100, 100, 100, 255}},
    {"textfield", Shape::kPanel, 12, 12, {20, 20, 20, 230}, {90, 90, 90, 255}},
    {"textfield on", Shape::kPanel, 12, 12, {24, 24, 24, 240}, {170, 190, 230, 255}},
    {"textfield hover", Shape::kPanel, 12, 12, {28, 28, 28, 230}, {130, 130, 130, 255}},
};
constexpr int64_t kFirstTextureLocalID = 11001;
// The toggle's box: its side, in the top left corner of its texture.
constexpr int32_t kToggleBox = 14;
const ColorRGBA32 kCheck{235, 235, 235, 255};

// The script manager made for the skin when the description made none.
MonoManager* gSkinManager = nullptr;

bool InRect(int32_t x, int32_t y, int32_t left, int32_t top, int32_t width, int32_t height)
{
    return x >= left && x < left + width && y >= top && y < top + height;
}

bool OnRim(int32_t x, int32_t y, int32_t left, int32_t top, int32_t width, int32_t height)
{
    return InRect(x, y, left, top, width, height) &&
           (x == left || y == top || x == left + width - 1 || y == top + height - 1);
}

// The check inside the toggle's box (x right, y down from the box's corner): a short stroke
// down to the right, then a long one up to the right, two pixels thick.
bool OnCheck(int32_t x, int32_t y)
{
    for (int32_t thickness = 0; thickness < 2; ++thickness)
    {
        if (x >= 3 && x <= 6 && y == x + 3 + thickness)
            return true;
        if (x >= 6 && x <= 11 && y == 15 - x + thickness)
            return true;
    }
    return false;
}

// The colour at (x, y), y down from the top row.
ColorRGBA32 SkinPixel(const SkinTexture& texture, int32_t x, int32_t y)
{
    const ColorRGBA32 clear{0, 0, 0, 0};
    int32_t left = 0, top = 0, width = texture.width, height = texture.height;
    switch (texture.shape)
    {
    case Shape::kPanel:
        break;
    case Shape::kToggle:
    case Shape::kToggleChecked:
        width = height = kToggleBox;
        if (texture.shape == Shape::kToggleChecked && OnCheck(x, y))
            return kCheck;
        break;
    case Shape::kHorizontalTrack:
        top = texture.height / 2 - 2;
        height = 4;
        break;
    case Shape::kVerticalTrack:
        left = texture.width / 2 - 2;
        width = 4;
        break;
    }
    if (!InRect(x, y, left, top, width, height))
        return clear;
    return OnRim(x, y, left, top, width, height) ? texture.rim : texture.fill;
}

Texture2D* MakeSkinTexture(const SkinTexture& skinTexture)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetName(skinTexture.name);
    texture->InitStorage(skinTexture.width, skinTexture.height, kTexFormatRGBA32, 0, 1, 1, 0);
    // Drawn nine-sliced texel for pixel: point sampling, clamped, no anisotropic filtering (as
    // every built-in texture), so no slice blends in its neighbour's pixels.
    GLTextureSettings& settings = texture->GetSettingsForWriting();
    settings.m_FilterMode = kTexFilterNearest;
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = kTexWrapClamp;
    settings.m_Aniso = 0;
    std::vector<ColorRGBA32> pixels(size_t(skinTexture.width * skinTexture.height));
    // Rows go up from the bottom of the texture.
    for (int32_t row = 0; row < skinTexture.height; ++row)
        for (int32_t x = 0; x < skinTexture.width; ++x)
            pixels[size_t(row * skinTexture.width + x)] = SkinPixel(skinTexture, x, skinTexture.height - 1 - row);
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

struct Offsets
{
    int32_t left, right, top, bottom;
};

rapidjson::Value Offset(const Offsets& offsets, rapidjson::Document::AllocatorType& a)
{
    rapidjson::Value offset(rapidjson::kObjectType);
    offset.AddMember("m_Left", offsets.left, a);
    offset.AddMember("m_Right", offsets.right, a);
    offset.AddMember("m_Top", offsets.top, a);
    offset.AddMember("m_Bottom", offsets.bottom, a);
    return offset;
}

rapidjson::Value TextColour(float level, rapidjson::Document::AllocatorType& a)
{
    rapidjson::Value colour(rapidjson::kObjectType);
    for (const char* channel : {"r", "g", "b"})
        colour.AddMember(rapidjson::StringRef(channel), level, a);
    colour.AddMember("a", 1.0, a);
    return colour;
}

// One slot's look: the texture of each state (null: none) in the style's state order
// (normal, hover, active, focused, on normal, on hover, on active, on focused), its offsets
// and layout values. Text anchors: 0 upper left, 1 upper centre, 3 middle left, 4 middle centre.
struct Look
{
    const char* field;
    const char* states[8];
    Offsets border, margin, padding, overflow;
    int32_t alignment;
    float fixedWidth, fixedHeight;
    bool wordWrap;
    int32_t textClipping;
};
const Look kLooks[] = {
    {"m_Box", {"box"}, {4, 4, 4, 4}, {4, 4, 4, 4}, {4, 4, 4, 4}, {}, 1, 0, 0, false, 0},
    {"m_Button",
     {"button", "button hover", "button active", "button hover", "button on", "button on hover", "button active",
      "button on hover"},
     {4, 4, 4, 4}, {4, 4, 4, 4}, {6, 6, 3, 3}, {}, 4, 0, 0, false, 0},
    // The box stays square in the top left corner (the texture's right and bottom are clear);
    // the text starts beside it.
    {"m_Toggle",
     {"toggle", "toggle hover", "toggle active", "toggle hover", "toggle on", "toggle on hover", "toggle on active",
      "toggle on hover"},
     {kToggleBox, 2, kToggleBox, 2}, {4, 4, 4, 4}, {kToggleBox + 4, 0, 0, 0}, {}, 0, 0, 0, false, 0},
    {"m_Label", {}, {}, {4, 4, 4, 4}, {}, {}, 0, 0, 0, false, 0},
    {"m_TextField",
     {"textfield", "textfield hover", nullptr, "textfield on", "textfield on", nullptr, nullptr, nullptr},
     {4, 4, 4, 4}, {4, 4, 4, 4}, {4, 4, 3, 3}, {}, 0, 0, 0, false, 1},
    {"m_TextArea",
     {"textfield", "textfield hover", nullptr, "textfield on", "textfield on", nullptr, nullptr, nullptr},
     {4, 4, 4, 4}, {4, 4, 4, 4}, {4, 4, 3, 3}, {}, 0, 0, 0, true, 1},
    // The title is centred at the top; a focused window shows its "on" form.
    {"m_Window", {"window", nullptr, nullptr, nullptr, "window on"}, {4, 4, 4, 4}, {}, {6, 6, 3, 6}, {}, 1, 0, 0, false,
     0},
    {"m_HorizontalSlider", {"horizontalslider"}, {4, 4, 0, 0}, {4, 4, 4, 4}, {}, {}, 0, 0, 12, false, 0},
    {"m_HorizontalSliderThumb", {"slider thumb", "slidert humb hover", "slider thumb active"}, {4, 4, 4, 4}, {}, {}, {},
     0, 10, 12, false, 0},
    {"m_VerticalSlider", {"verticalslider"}, {0, 0, 4, 4}, {4, 4, 4, 4}, {}, {}, 0, 12, 0, false, 0},
    {"m_VerticalSliderThumb", {"slider thumb", "slidert humb hover", "slider thumb active"}, {4, 4, 4, 4}, {}, {}, {}, 0,
     12, 10, false, 0},
    {"m_HorizontalScrollbar", {"horizontal scrollbar"}, {4, 4, 4, 4}, {}, {4, 4, 4, 4}, {}, 0, 0, 0, false, 0},
    {"m_HorizontalScrollbarThumb", {"horizontal scrollbar thumb"}, {4, 4, 4, 4}, {}, {4, 4, 4, 4}, {}, 0, 0, 0, false, 0},
    {"m_VerticalScrollbar", {"vertical scrollbar"}, {4, 4, 4, 4}, {}, {4, 4, 4, 4}, {}, 0, 0, 0, false, 0},
    {"m_VerticalScrollbarThumb", {"vertical scrollbar thumb"}, {4, 4, 4, 4}, {}, {4, 4, 4, 4}, {}, 0, 0, 0, false, 0},
};

// Every slot named; each slot with a look gets its states, offsets and layout values.
void DescribeSlots(rapidjson::Document& fields, const std::vector<int32_t>& textures)
{
    static const char* const kStateFields[8] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    auto& a = fields.GetAllocator();
    auto textureID = [&textures](const char* name) {
        for (size_t i = 0; i < std::size(kTextures); ++i)
            if (std::strcmp(kTextures[i].name, name) == 0)
                return textures[i];
        return 0;
    };
    for (const Slot& slot : kSlots)
    {
        rapidjson::Value style(rapidjson::kObjectType);
        style.AddMember("m_Name", rapidjson::StringRef(slot.name), a);
        const Look* look = nullptr;
        for (const Look& candidate : kLooks)
            if (std::strcmp(candidate.field, slot.field) == 0)
                look = &candidate;
        for (int i = 0; i < 8; ++i)
        {
            const char* texture = look != nullptr ? look->states[i] : nullptr;
            if (i > 0 && texture == nullptr)
                continue;
            rapidjson::Value state(rapidjson::kObjectType);
            if (texture != nullptr)
                state.AddMember("m_Background", textureID(texture), a);
            // Hovered, pressed and on states read a little brighter than the normal one.
            state.AddMember("m_TextColor", TextColour(i == 0 ? 0.9f : 1.0f, a), a);
            style.AddMember(rapidjson::StringRef(kStateFields[i]), state, a);
        }
        if (look != nullptr)
        {
            style.AddMember("m_Border", Offset(look->border, a), a);
            style.AddMember("m_Margin", Offset(look->margin, a), a);
            style.AddMember("m_Padding", Offset(look->padding, a), a);
            style.AddMember("m_Overflow", Offset(look->overflow, a), a);
            style.AddMember("m_Alignment", look->alignment, a);
            style.AddMember("m_WordWrap", look->wordWrap, a);
            style.AddMember("m_TextClipping", look->textClipping, a);
            style.AddMember("m_FixedWidth", look->fixedWidth, a);
            style.AddMember("m_FixedHeight", look->fixedHeight, a);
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
    for (size_t i = 0; i < std::size(kTextures); ++i)
    {
        Texture2D* texture = MakeSkinTexture(kTextures[i]);
        objects.emplace_back(texture, kFirstTextureLocalID + int64_t(i));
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
