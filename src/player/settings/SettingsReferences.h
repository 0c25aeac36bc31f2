#pragma once
// The asset references the settings managers store, under the type names their files use.
// In memory each is an instance ID like any object reference.
#include "objects/transfer/ObjectReferenceField.h"

struct TextureReference : ObjectReference
{
    static const char* GetTypeString() { return "PPtr<Texture2D>"; }
};

struct SpriteReference : ObjectReference
{
    static const char* GetTypeString() { return "PPtr<Sprite>"; }
};
