// Fuzz target: arbitrary UTF-16 through the input field's text setter and through the rebuild
// of its value from the on-screen keyboard's text, for every content kind, line mode and a
// character limit, on a real field over the scripting bridge. The stored text keeps to the
// limit and the caret positions stay within the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/modules/ScriptApiModules.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/services/ScriptComponents.h"
#include "support/EngineClasses.h"
#include "support/ScriptingTestWorld.h"
#include "ui/UIImage.h"
#include "ui/controls/InputField.h"

namespace
{
using cilnat::Ref;
using namespace TolvaEngine::UI;

// The field with its keyboard rebuild and raw positions opened to the target.
class FuzzField : public InputField
{
    CIL_CLASS(FuzzField, InputField)
public:
    FuzzField() {}
    Ref<System::String> FromKeyboard(Ref<System::String> typed, bool& submitted) { return RebuildFromKeyboard(typed, submitted); }
    int32_t Anchor() const { return m_AnchorPos; }
    int32_t Focus() const { return m_FocusPos; }
    void Place(int32_t anchor, int32_t focus)
    {
        m_AnchorPos = anchor;
        m_FocusPos = focus;
    }
};

void RegisterImages()
{
    api::RegisterScriptApiImages();
    ui::RegisterUIImage();
    {
        cilnat::ImageBuilder engine("TolvaEngine.dll");
    }
    cilnat::ImageBuilder scripts("TestScripts.dll");
    scripts.Class<FuzzField>("InputFieldFuzz", "FuzzField");
}

Ref<FuzzField> gField;

void Fail(const char* what)
{
    std::fprintf(stderr, "input field fuzz: %s\n", what);
    abort();
}

void CheckWithin(const Ref<System::String>& text, int32_t limit)
{
    if (text.Get() == nullptr)
        Fail("the text is null");
    if (limit > 0 && text->Length() > limit)
        Fail("the text is longer than the limit");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string dataDir;
    if (!StartScriptingTestRuntime(&RegisterEngineClassesForTests, &RegisterImages, "/tmp/tolva-inputfield-fuzz-XXXXXX", dataDir))
        Fail("the scripting world did not start");
    MonoManager* manager = NewTestMonoManager({"TolvaEngine.dll", "TolvaEngine.CoreModule.dll", "TolvaEngine.SharedInternalsModule.dll",
                                               "TolvaEngine.IMGUIModule.dll", "TolvaEngine.TextRenderingModule.dll",
                                               "TolvaEngine.UIModule.dll", ui::kUIImageName});
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    ::GameObject* go = CreateGameObjectWithComponents("Field", true, {"RectTransform"});
    ScriptingObjectPtr added = AddComponentWithType(*go, reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<FuzzField>().Object()));
    gField = Ref<FuzzField>::FromObject(reinterpret_cast<System::Object*>(added));
    if (gField.Get() == nullptr)
        Fail("the field was not added");
    return 0;
}

// Input: content kind, line mode, limit, caret, then UTF-16 units (little-endian pairs).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gField.Get() == nullptr)
        LLVMFuzzerInitialize(nullptr, nullptr);
    if (size < 4)
        return 0;
    const ContentKind kind = ContentKind(data[0] % 11);  // 10 is outside the enumeration
    const LineMode line = LineMode(data[1] % 3);
    const int32_t limit = int32_t(data[2] % 24) - 2;      // a few negative limits too
    std::u16string units((size - 4) / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[4 + 2 * i] | (data[5 + 2 * i] << 8));
    Ref<System::String> input = System::String::NewUtf16(units.data(), int32_t(units.size()));

    gField->set_text(System::String::Empty());
    gField->set_lineMode(line);
    gField->set_contentKind(kind);
    gField->set_maxLength(limit);
    const int32_t stored = gField->get_maxLength();
    if (stored < 0)
        Fail("a negative limit was kept");
    gField->Place(data[3] % 32, data[3] / 8);
    gField->set_text(input);
    Ref<System::String> text = gField->get_text();
    CheckWithin(text, stored);
    // The same text again stores nothing, so only a real change brings the caret into the text.
    if (input->Length() > 0 && (gField->Anchor() < 0 || gField->Anchor() > text->Length() || gField->Focus() < 0 || gField->Focus() > text->Length()))
        Fail("a caret position is outside the text");
    if (!gField->get_isMultiLine())
        for (char16_t c : text->View())
            if (c == u'\n' || c == u'\r' || c == u'\0')
                Fail("a one-line text kept a line break or a NUL");

    bool submitted = false;
    Ref<System::String> rebuilt = gField->FromKeyboard(input, submitted);
    CheckWithin(rebuilt, stored);
    if (submitted && line != LineMode::ReturnSubmits)
        Fail("a field that does not submit ended on a return");
    // Without a filter, a rebuilt text fed back comes back unchanged.
    if (gField->get_charFilter() == CharFilter::NoFilter && !submitted)
    {
        bool again = false;
        if (!(gField->FromKeyboard(rebuilt, again) == rebuilt) || again)
            Fail("an unfiltered rebuild is not stable");
    }
    return 0;
}
