// TolvaEngine.GUIText, TolvaEngine.Font and TolvaEngine.TextGenerator. The text generator's
// wrapper keeps its native generator in "m_Ptr", which sits after the interface slot of the
// disposable class rather than where an engine object's cached pointer does, so its offset
// is found by name once. Result lists are filled through the class library's list layout.
#include <atomic>
#include <cstring>

#include "core/math/Color.h"
#include "core/memory/MemoryManager.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/UnloadReleasedWrappers.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"
#include "shaders/material/Material.h"
#include "text/fonts/Font.h"
#include "text/fonts/FontImpl.h"
#include "text/legacy/GUIText.h"
#include "text/legacy/LegacyText.h"
#include "text/module/NativeTextGenerator.h"

using TextRendering::NativeTextGenerator;

namespace
{
// ---- GUIText
TextRenderingPrivate::GUIText& NativeGUIText(ScriptingObjectPtr self)
{
    return GetNativeOrThrow<TextRenderingPrivate::GUIText>(self);
}

ScriptingStringPtr GUITextGetText(ScriptingObjectPtr self)
{
    const core::string& text = NativeGUIText(self).GetText();
    // The length is passed along so that text after an embedded zero byte is kept; c_str() alone
    // would end at that byte.
    return ScriptingStringNewWithLength(text.c_str(), uint32_t(text.size()));
}

void GUITextSetText(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    TextRenderingPrivate::GUIText& guiText = NativeGUIText(self);
    // A null string sets empty text. The converted UTF-8 string is a temporary that lives until
    // SetText returns, so its pointer must not be kept in a variable beyond this statement.
    guiText.SetText(text != nullptr ? ScriptingStringToUtf8(text).c_str() : "");
}

// ---- Font
TextRendering::Font& NativeFont(ScriptingObjectPtr self) { return GetNativeOrThrow<TextRendering::Font>(self); }

ScriptingObjectPtr FontGetMaterial(ScriptingObjectPtr self)
{
    Object* material = PPtrToObject(NativeFont(self).GetDefaultMaterialInstanceID());
    // The ID may lead to nothing or to an object of another type; both give the script null.
    return material != nullptr && material->Is<Material>() ? GetScriptingWrapper(material) : nullptr;
}

// The character is a single 16-bit unit, so a code point that needs a surrogate pair cannot be
// asked for in one call.
bool FontHasCharacter(ScriptingObjectPtr self, uint16_t character) { return NativeFont(self).GetImpl().HasCharacter(character); }
bool FontGetDynamic(ScriptingObjectPtr self) { return NativeFont(self).GetImpl().IsDynamic(); }
int32_t FontGetFontSize(ScriptingObjectPtr self) { return NativeFont(self).GetFontSize(); }

// ---- TextGenerator
void** GeneratorPointerField(ScriptingObjectPtr wrapper)
{
    // One offset serves every wrapper, which holds as long as they all inherit the field from the
    // same class. 0 means not found yet, so a failed search is repeated on the next call.
    static std::atomic<size_t> offset{0};
    if (wrapper == nullptr)
        return nullptr;
    // No lock is needed: two threads that both read 0 both search, and both store the same offset.
    size_t at = offset.load(std::memory_order_acquire);
    if (at == 0)
    {
        // Starts at the object's own class and climbs through its parents, because the field may
        // be declared in a base class. The loop ends at the first non-zero offset or when no
        // parent is left.
        for (ScriptingClassPtr klass = ScriptingObjectGetClass(wrapper); klass != nullptr && at == 0;
             klass = ScriptingClassGetParent(klass))
            if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, "m_Ptr"))
                at = ScriptingFieldGetOffset(field);
        offset.store(at, std::memory_order_release);
    }
    // The offset counts bytes from the start of the object: with 24, the slot lies 24 bytes in.
    // Null tells the caller that no class in the chain has the field.
    return at != 0 ? reinterpret_cast<void**>(ScriptingObjectBytes(wrapper) + at) : nullptr;
}

// Gives the native generator to the calls that cannot work without one. It raises when the slot is
// still empty, before GeneratorInit, and again after GeneratorDispose, which clears it.
NativeTextGenerator& Generator(ScriptingObjectPtr self)
{
    void** field = GeneratorPointerField(self);
    if (field == nullptr || *field == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<NativeTextGenerator*>(*field);
}

// Declared ahead of its body because LiveGenerators needs its address, while the body itself calls
// LiveGenerators.
void GeneratorDispose(ScriptingObjectPtr self);

// A text alive when the domain unloads is never finalised: its native generator goes then.
UnloadReleasedWrappers& LiveGenerators()
{
    // Created on first use and never deleted, so no static destructor takes the registry away
    // while a late dispose still calls Remove on it.
    static auto* const live = new UnloadReleasedWrappers(&GeneratorDispose);
    return *live;
}
// A plain function without arguments, the form in which it is handed over as the domain unload
// callback.
void ReleaseLiveGenerators() { LiveGenerators().ReleaseAll(); }

// Creates the native generator and stores it in the wrapper, which owns it until GeneratorDispose.
// A second call on a live wrapper returns early, so the first generator is neither leaked nor
// replaced.
void GeneratorInit(ScriptingObjectPtr self)
{
    void** field = GeneratorPointerField(self);
    if (field == nullptr)
        RaiseNullReferenceException("GetRef");
    if (*field != nullptr)
        return;
    *field = TOLVA_NEW(NativeTextGenerator, kMemFont)();
    // Added only after the slot is filled, because the registry's release function does nothing
    // for a wrapper whose slot is empty.
    LiveGenerators().Add(self);
}

// Frees the generator, whether a script asks for it or the registry does at domain unload. A
// repeated call finds the slot empty and returns, so the generator is deleted once.
void GeneratorDispose(ScriptingObjectPtr self)
{
    void** field = GeneratorPointerField(self);
    if (field == nullptr || *field == nullptr)
        return;
    // The pointer is kept in a local because the slot is cleared before the delete; from then on
    // Generator raises instead of handing out freed memory.
    NativeTextGenerator* generator = static_cast<NativeTextGenerator*>(*field);
    *field = nullptr;
    // Without this the registry would still hold the wrapper at domain unload, after its generator
    // is gone.
    LiveGenerators().Remove(self);
    TOLVA_DELETE(generator, kMemFont);
}

// Packs the script's arguments into one settings record and runs the layout. Only success and the
// error flags come back from here; the extents, counts and record lists stay in the generator and
// are fetched by the separate getters below, so a script populates first and reads afterwards.
bool GeneratorPopulate(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, const ColorRGBAf* color,
                       int32_t fontSize, float scaleFactor, float lineSpacing, int32_t fontStyle, bool richText,
                       bool resizeForBestFit, int32_t minSize, int32_t maxSize, int32_t verticalMode, int32_t horizontalMode,
                       bool updateBounds, int32_t anchor, float extentsWidth, float extentsHeight, float pivotX, float pivotY,
                       bool keepOutOfBounds, bool alignByGeometry, uint32_t* errorFlags)
{
    NativeTextGenerator& generator = Generator(self);
    // The generator and the font are both resolved before the text is converted or any layout
    // starts.
    TextRendering::Font& nativeFont = GetNativeOrThrow<TextRendering::Font>(font);
    // Null text is laid out as empty text. The string goes through UTF-8 on its way to the UTF-16
    // form that the settings take.
    const std::u16string utf16 =
        TextRenderingPrivate::Utf8ToUtf16(text != nullptr ? ScriptingStringToUtf8(text) : core::string(kMemTempAlloc));
    TextRendering::TextPopulateSettings settings;
    settings.text = utf16;
    settings.font = &nativeFont;
    // The script passes a float colour, while the settings hold the packed 32-bit form.
    settings.color = ColorRGBA32::FromColorRGBAf(*color);
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = fontStyle;
    settings.richText = richText;
    settings.resizeForBestFit = resizeForBestFit;
    settings.bestFitMinSize = minSize;
    settings.bestFitMaxSize = maxSize;
    settings.verticalMode = verticalMode;
    settings.horizontalMode = horizontalMode;
    settings.updateBounds = updateBounds;
    settings.anchor = anchor;
    settings.extentsWidth = extentsWidth;
    settings.extentsHeight = extentsHeight;
    settings.pivotX = pivotX;
    settings.pivotY = pivotY;
    settings.keepOutOfBoundsLines = keepOutOfBounds;
    settings.alignByGeometry = alignByGeometry;
    // Starts at 0, so the caller gets a defined value even if Populate writes no flag.
    uint32_t flags = 0;
    const bool result = generator.Populate(settings, flags);
    // The flags are optional for the caller and are handed over whether the layout succeeded or
    // not.
    if (errorFlags != nullptr)
        *errorFlags = flags;
    return result;
}

void GeneratorGetRectExtents(ScriptingObjectPtr self, Rectf* extents) { *extents = Generator(self).GetRectExtents(); }

// Returns a pointer straight into the list object, so writing through it changes the managed
// field. It is null when the list's class has no field of that name.
int32_t* ListIntField(ScriptingObjectPtr list, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(list), name);
    return field != nullptr ? reinterpret_cast<int32_t*>(ScriptingObjectBytes(list) + ScriptingFieldGetOffset(field))
                            : nullptr;
}

// Copies the records into the list: its array is replaced by one of exactly the result length
// when it is shorter, its count set and its version moved on.
template<class Record>
void FillList(ScriptingObjectPtr self, ScriptingObjectPtr list, int elementSlot, const dynamic_array<Record>& (NativeTextGenerator::*results)() const)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    // The records are held by reference and still belong to the generator; they are copied further
    // down.
    const dynamic_array<Record>& records = (Generator(self).*results)();
    ScriptingFieldPtr itemsField = GetGenericListItemsField(ScriptingObjectGetClass(list));
    int32_t* size = ListIntField(list, "_size");
    int32_t* version = ListIntField(list, "_version");
    // All three fields are found before the first write, so a list with another layout is left
    // exactly as it was.
    if (itemsField == nullptr || size == nullptr || version == nullptr)
        return;
    ScriptingArrayPtr* items = reinterpret_cast<ScriptingArrayPtr*>(ScriptingObjectBytes(list) + ScriptingFieldGetOffset(itemsField));
    const uint32_t count = uint32_t(records.size());
    // A long enough array is reused: 10 records in an array of 16 keep the array and set the count
    // to 10. A null array is tested first, since its length cannot be asked for.
    if (*items == nullptr || ScriptingArrayLength(*items) < count)
    {
        const ModuleClassTable* table = GetTextRenderingModuleClassTable();
        ScriptingClassPtr elementClass = table != nullptr ? table->GetClass(elementSlot) : nullptr;
        // Leaving here keeps the old array, count and version together, so the list stays
        // consistent.
        if (elementClass == nullptr)
            return;
        // The element size is the native record's size. The managed struct must have the same
        // layout, because the records are copied as raw bytes.
        ScriptingArrayPtr replacement = ScriptingArrayNew(elementClass, int32_t(sizeof(Record)), count);
        if (replacement == nullptr)
            return;
        *items = replacement;
    }
    if (count != 0)
        std::memcpy(ScriptingArrayElementPtr(*items, 0, int32_t(sizeof(Record))), records.data(), count * sizeof(Record));
    *size = int32_t(count);
    *version += 1;
}

void GeneratorGetVertices(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    // The class slot and the getter must name the same kind of record: the slot decides the type
    // of a new array, the getter the bytes put into it.
    FillList(self, list, TextRenderingModuleClass::kUIVertex, &NativeTextGenerator::GetVertices);
}
void GeneratorGetCharacters(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillList(self, list, TextRenderingModuleClass::kUICharInfo, &NativeTextGenerator::GetCharacters);
}
void GeneratorGetLines(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillList(self, list, TextRenderingModuleClass::kUILineInfo, &NativeTextGenerator::GetLines);
}
int32_t GeneratorGetCharacterCount(ScriptingObjectPtr self) { return Generator(self).GetCharacterCount(); }
int32_t GeneratorGetLineCount(ScriptingObjectPtr self) { return Generator(self).GetLineCount(); }
} // namespace

void RegisterTextRenderingBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.GUIText::get_text", &GUITextGetText);
    registrar.Add("TolvaEngine.GUIText::set_text", &GUITextSetText);
    registrar.Add("TolvaEngine.Font::get_material", &FontGetMaterial);
    registrar.Add("TolvaEngine.Font::HasCharacter", &FontHasCharacter);
    registrar.Add("TolvaEngine.Font::get_dynamic", &FontGetDynamic);
    registrar.Add("TolvaEngine.Font::get_fontSize", &FontGetFontSize);
    // Hooks the registry up together with the bindings, so generators that scripts never disposed
    // are released at domain unload.
    ReleaseAtDomainUnload(&ReleaseLiveGenerators);
    registrar.Add("TolvaEngine.TextGenerator::Init", &GeneratorInit);
    registrar.Add("TolvaEngine.TextGenerator::Dispose_cpp", &GeneratorDispose);
    registrar.Add("TolvaEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &GeneratorPopulate);
    registrar.Add("TolvaEngine.TextGenerator::INTERNAL_get_rectExtents", &GeneratorGetRectExtents);
    registrar.Add("TolvaEngine.TextGenerator::GetVerticesInternal", &GeneratorGetVertices);
    registrar.Add("TolvaEngine.TextGenerator::get_characterCount", &GeneratorGetCharacterCount);
    registrar.Add("TolvaEngine.TextGenerator::GetCharactersInternal", &GeneratorGetCharacters);
    registrar.Add("TolvaEngine.TextGenerator::get_lineCount", &GeneratorGetLineCount);
    registrar.Add("TolvaEngine.TextGenerator::GetLinesInternal", &GeneratorGetLines);
}
