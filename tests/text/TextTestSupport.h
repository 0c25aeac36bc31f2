/*
 * The fixture owns a recording device, a font platform and a recorder of scripting calls, and
 * installs them by address as the engine's current ones before each test. The process-wide object
 * model is made on first use and stays for later tests, while the font system is rebuilt each
 * time. Fonts and textures come from one factory that also lists them for destruction, which
 * happens before the recorders are taken out again.
 */
#pragma once
// The text tests' world: the graphics, shader and text classes registered, a recording
// device whose sub-image uploads are kept, fonts made and destroyed per test, and a platform
// of installed fonts that maps family names to files and records what it was asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "camera/init/RegisterCameraClasses.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/TextureTestDevice.h"
#include "objects/base/ObjectModel.h"
#include "player/time/TimeManager.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "support/LogCapture.h"
#include "text/fonts/Font.h"
#include "text/fonts/FontImpl.h"
#include "text/fonts/FontServices.h"
#include "text/fonts/FontSystem.h"
#include "text/init/RegisterTextClasses.h"

inline void RegisterTextTestClasses()
{
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
    RegisterTextClasses();
    // Its frame counter stamps glyphs and cached text meshes.
    TimeManager::RegisterClass();
}

// The object model of the text tests, made once (with the message handlers resolved).
inline void EnsureTextTestObjectModel()
{
    // Guarded apart from the object model, as either may already exist when this is called.
    if (!IsPropertyNameRegistryCreated())
        InitializePropertyNameRegistry();
    if (IsObjectModelInitialized())
        return;
    InitializeObjectModel(&RegisterTextTestClasses);
    InitializeObjectModelGraphics();
}

// Returns the file's bytes, or none when it cannot be opened. The loop appends as much as each
// read delivered, so a file of 100000 bytes can arrive as 65536 and then 34464.
inline std::vector<char> ReadFontFile(const char* path)
{
    std::vector<char> bytes;
    if (FILE* f = std::fopen(path, "rb"))
    {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kDejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Installed fonts by family (regular faces only unless a bold file is given).
class TestFontPlatform : public TextRendering::IFontPlatform
{
public:
    struct Entry
    {
        std::string path;
        std::string family;
        bool bold = false;
    };
    // Keyed by family name, or by the name with "|bold" appended for a bold face.
    std::map<std::string, Entry> fonts;
    // Each family looked up, in order, with repeats and misses included; the bold flag is not
    // kept.
    std::vector<std::string> asked;
    // A list ended by a null pointer, at first with no names in it; a test that adds names must
    // leave the null last.
    std::vector<const char*> fallback{nullptr};

    const char* const* GetPlatformFallbackFontNames() override { return fallback.data(); }
    TextRendering::PlatformFontRecord FindPlatformFont(const char* familyName, bool bold, bool) override
    {
        asked.push_back(familyName);
        TextRendering::PlatformFontRecord record;
        // A bold request tries the bold key first and then the plain one. With only "Sans"
        // present, bold "Sans" finds that entry, and the record's bold flag is the entry's own,
        // false by default.
        auto it = fonts.find(std::string(familyName) + (bold ? "|bold" : ""));
        if (it == fonts.end())
            it = fonts.find(familyName);
        if (it == fonts.end())
            return record;
        record.path = it->second.path.c_str();
        record.familyName = it->second.family.c_str();
        record.fullName = it->second.family.c_str();
        record.bold = it->second.bold;
        return record;
    }
};

class SubImageDevice : public TextureTestDevice
{
public:
    using TextureTestDevice::TextureTestDevice;
    std::vector<Upload> subUploads;
    void UploadTextureSubData2D(TextureID texture, const TextureUploadDesc& desc) override
    {
        // The pixels are copied during the call, so a test can check them later; the desc kept
        // beside them still points at the caller's memory.
        subUploads.push_back({texture, desc, std::vector<uint8_t>(desc.data, desc.data + desc.dataSize)});
        TextureTestDevice::UploadTextureSubData2D(texture, desc);
    }
};

class RecordingTextCalls : public TextRendering::ITextScriptingCalls
{
public:
    std::vector<int32_t> notices;
    int willRenderCanvases = 0;
    std::function<void()> onWillRenderCanvases;
    void InvokeFontTextureRebuilt(TextRendering::Font& font) override { notices.push_back(font.GetInstanceID()); }
    void SendWillRenderCanvases() override
    {
        // Counted before the hook runs, so a hook called for the first time already sees 1.
        ++willRenderCanvases;
        if (onWillRenderCanvases)
            onWillRenderCanvases();
    }
};

class TextFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextTestObjectModel();
        ResetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxTextureSize = 16384;
        for (bool& supported : caps.textureFormatSupported)
            supported = true;
        // The device, platform and calls are members of the fixture, so TearDown must uninstall
        // them before they go away with it.
        SetTextureDevice(&device);
        InitializeLogMessageOnceSet();
        // Fresh font system state per test (index, scanned files, fallback names).
        TextRendering::CleanupFontSystem();
        TextRendering::InitializeFontSystem();
        TextRendering::SetFontPlatform(&platform);
        TextRendering::SetTextScriptingCalls(&calls);
        TextRendering::SetFontTextureUpdatesThroughCPUCopy(true);
    }
    void TearDown() override
    {
        // Destroys the newest object first, while the recorders are still installed. A dynamic
        // font's texture is made after the font and so goes before it.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        m_Objects.clear();
        TextRendering::SetFontPlatform(nullptr);
        TextRendering::SetTextScriptingCalls(nullptr);
        // SetUp does not set this function; clearing it here keeps one that a test installed from
        // reaching the next test.
        TextRendering::SetTextMeshRegenerationFunction(nullptr);
        TextRendering::SetFontTextureUpdatesThroughCPUCopy(false);
        SetTextureDevice(nullptr);
        CleanupLogMessageOnceSet();
        ResetGraphicsCaps();
        TextRendering::CleanupFontSystem();
    }
    // Produces an object with its defaults reset but does not awaken it, so the caller can fill in
    // fields first. TearDown destroys it, so a test must not do so itself.
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
        object->Reset();
        m_Objects.push_back(object);
        return object;
    }
    // A static font of the size whose glyphs are the characters given, each `advance` wide.
    TextRendering::Font* MakeStaticFont(int32_t fontSize, const std::string& characters, float advance = 10.0f)
    {
        TextRendering::Font* font = Make<TextRendering::Font>();
        font->SetName("Static");
        font->SetFontSize(fontSize);
        font->SetLineSpacing(20.0f);
        TextRendering::FontImpl& impl = font->GetImpl();
        impl.m_Ascent = 15.0f;
        impl.m_Descent = -5.0f;
        // Taken as unsigned, so bytes from 128 up give positive indices; each byte becomes one
        // glyph.
        for (unsigned char c : characters)
        {
            TextRendering::CharacterInfo info;
            info.index = c;
            // Each code has its own strip of the texture, 1/256 wide: 'A' (65) starts at 65/256.
            info.uv = Rectf(float(c) / 256.0f, 0.0f, 1.0f / 256.0f, 1.0f);
            // The height is negative, so the glyph runs downwards: with an advance of 10 it spans
            // x from 1 to 9 and y from 12 to -2.
            info.vert = Rectf(1.0f, 12.0f, advance - 2.0f, -14.0f);
            info.advance = advance;
            impl.m_CharacterRects.push_back(info);
        }
        font->AwakeAfterLoad(kDidLoadFromDisk);
        return font;
    }
    // A dynamic font over a font file, with its own texture.
    TextRendering::Font* MakeDynamicFont(const char* path, int32_t fontSize = 16, const char* name = "Dynamic")
    {
        TextRendering::Font* font = Make<TextRendering::Font>();
        font->SetName(name);
        font->SetFontSize(fontSize);
        Texture2D* texture = Make<Texture2D>();
        font->SetTextureReferenceInstanceID(texture->GetInstanceID());
        TextRendering::FontImpl& impl = font->GetImpl();
        impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        const std::vector<char> bytes = ReadFontFile(path);
        // An unreadable path leaves the font data empty, and the font is still made and awakened.
        impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        impl.m_FontNames.push_back(core::string("Dynamic Font Name", kMemFont));
        font->AwakeAfterLoad(kDidLoadFromDisk);
        return font;
    }
    static Texture2D* TextureOf(TextRendering::Font& font)
    {
        return static_cast<Texture2D*>(PPtrToObject(font.GetTextureInstanceID()));
    }

    SubImageDevice device;
    TestFontPlatform platform;
    RecordingTextCalls calls;
    std::vector<Object*> m_Objects;
};
