/*
 * Sets up a repeatable world for text mesh tests, in which time passes only when a test steps it
 * and the built-in font is whatever a test chooses. SetUp registers a time manager and a counting
 * font source, then makes a static font, and Key points its keys at that font. The font choice and
 * the lookup count live in function statics shared by all tests, so SetUp resets them for each
 * one. TearDown flushes the text mesh cache before it destroys the game objects, and removes the
 * font source and time manager before the base fixture ends.
 */
#pragma once
// The text mesh tests' world: a time manager whose frame counter the tests step, a built-in
// font the tests choose (or none), materials for fonts, and game objects with components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshRenderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "player/time/TimeManager.h"
#include "shaders/material/Material.h"
#include "text/TextTestSupport.h"
#include "text/generator/TextMeshGenerator.h"
#include "text/legacy/GUIText.h"
#include "text/legacy/TextMesh.h"

inline TextRendering::Font*& TestBuiltinFont()
{
    static TextRendering::Font* font = nullptr;
    return font;
}
inline int& TestBuiltinFontLookups()
{
    static int lookups = 0;
    return lookups;
}
inline TextRendering::Font* TestBuiltinFontSource()
{
    ++TestBuiltinFontLookups();
    return TestBuiltinFont();
}

// Each byte becomes one UTF-16 unit without decoding, so this is right for ASCII text only.
inline std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class TextMeshFixture : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        // The cache outlives a single test, so entries left by an earlier one would upset the size
        // checks.
        TextRendering::TextMeshGenerator::Flush();
        time = Make<TimeManager>();
        SetGameManagerByIndex(kTimeManagerIndex, time);
        TestBuiltinFont() = nullptr;
        TestBuiltinFontLookups() = 0;
        TextRendering::SetDefaultFontSource(&TestBuiltinFontSource);
        font = MakeStaticFont(16, Printable());
        font->SetDefaultMaterialInstanceID(Make<Material>()->GetInstanceID());
    }
    void TearDown() override
    {
        TextRendering::TextMeshGenerator::Flush();
        // Objects go in reverse order of creation. They are kept by ID, so one that a test has
        // already destroyed is found missing and skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* o = PPtrToObject(*it))
                DestroyObjectChecked(o);
        m_Made.clear();
        TextRendering::SetDefaultFontSource(nullptr);
        SetGameManagerByIndex(kTimeManagerIndex, nullptr);
        TextFixture::TearDown();
    }
    static std::string Printable()
    {
        std::string s;
        for (char c = 32; c < 127; ++c)
            s.push_back(c);
        return s;
    }
    void NextFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            time->Update();
    }
    GameObject* MakeObject(const char* name, std::vector<std::string> classes, bool active = true)
    {
        GameObject* go = CreateGameObjectWithComponents(name, active, classes);
        m_Made.push_back(go->GetInstanceID());
        return go;
    }
    TextRendering::TextMeshKey Key(const std::u16string& text)
    {
        TextRendering::TextMeshKey key;
        key.text = text;
        key.font = &font->GetImpl();
        return key;
    }

    TimeManager* time = nullptr;
    TextRendering::Font* font = nullptr;
    std::vector<int32_t> m_Made;
};
