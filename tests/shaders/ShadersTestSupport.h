#pragma once
// The shader tests' world: the object model with the player's classes and a texture stand-in
// that reports what a sheet reads of a texture, the shader registries started, and a scope
// that switches the project to linear colour space.
#include <gtest/gtest.h>

#include "gfx/shaderprops/ShaderTextureSource.h"
#include "objects/base/Object.h"

class PlayerSettings;

class TestShaderTexture : public EditorExtension, public ShaderTextureSource
{
    TOLVA_DECLARE_OBJECT_CLASS(TestShaderTexture, EditorExtension)
public:
    TestShaderTexture(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    TextureID GetShaderTextureID() const override { return id; }
    int32_t GetShaderTextureDimension() const override { return dimension; }
    bool IsShaderTextureMultisampled() const override { return multisampled; }
    bool IsShaderTextureUnsampleable() const override { return unsampleable; }
    Vector4f GetShaderTexelSize() const override { return Vector4f(1.0f / width, 1.0f / height, width, height); }
    Vector4f GetShaderHDRDecodeValues(bool linear) const override { return linear ? Vector4f(4, 1, 0, 0) : Vector4f(2, 1, 0, 0); }

    TextureID id{7};
    int32_t dimension = 2;
    float width = 64;
    float height = 32;
    bool multisampled = false;
    bool unsampleable = false;
};

TestShaderTexture* MakeTestShaderTexture();
void DestroyTestObject(Object* object);

// Linear colour space while in scope (a player settings object in its table slot).
class ScopedLinearColorSpace
{
public:
    ScopedLinearColorSpace();
    ~ScopedLinearColorSpace();

private:
    PlayerSettings* m_Settings;
};
