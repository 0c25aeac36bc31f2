#pragma once
// TolvaEngine.Gizmos (debug drawing, which the player ignores) and TolvaEngine.Graphics: the
// instancing limit and the texture-drawing entry point of the immediate-mode GUI.
#include <cstddef>

#include "api/bindings/Marshalling.h"
#include "api/components/Camera.h"
#include "api/math/Color.h"

namespace TolvaEngine
{
class Gizmos : public System::Object
{
    CIL_CLASS(Gizmos, System::Object)
public:
    Gizmos() {}
    CIL_STATIC_METHOD(public, void, DrawWireSphere, (Vector3 center, float radius));
    CIL_STATIC_METHOD(public, void, set_color, (Color value));
    CIL_PROPERTY(color, , set_color);
};

// One texture draw as the immediate-mode GUI describes it; the engine reads it by reference.
struct Internal_DrawTextureArguments
{
    CIL_VALUE_TYPE(Internal_DrawTextureArguments)
    CIL_FIELD(public, Rect, screenRect);
    CIL_FIELD(public, Rect, sourceRect);
    CIL_FIELD(public, int32_t, leftBorder) = 0;
    CIL_FIELD(public, int32_t, rightBorder) = 0;
    CIL_FIELD(public, int32_t, topBorder) = 0;
    CIL_FIELD(public, int32_t, bottomBorder) = 0;
    CIL_FIELD(public, Color32, color);
    CIL_FIELD(public, cilnat::Ref<Texture>, texture);
    CIL_FIELD(public, cilnat::Ref<Object>, mat);
    CIL_FIELD(public, int32_t, pass) = 0;
    // Per edge (left, top, right, bottom) and per corner; any non-zero value draws a rounded
    // rectangle.
    CIL_FIELD(public, Vector4, borderWidths);
    CIL_FIELD(public, Vector4, cornerRadiuses);

    // The record holds references, so it never crosses platform invoke: both copies raise.
    struct Record
    {
        void* texture;
    };
    using Marshal = api::FieldMarshalling<&Internal_DrawTextureArguments::texture, &Record::texture>;
};
// The engine reads the record in place by this layout.
static_assert(offsetof(Internal_DrawTextureArguments, color) == 48 && offsetof(Internal_DrawTextureArguments, texture) == 56 &&
                  offsetof(Internal_DrawTextureArguments, mat) == 64 && offsetof(Internal_DrawTextureArguments, pass) == 72 &&
                  offsetof(Internal_DrawTextureArguments, borderWidths) == 76 &&
                  offsetof(Internal_DrawTextureArguments, cornerRadiuses) == 92 &&
                  sizeof(Internal_DrawTextureArguments) == 112,
              "Internal_DrawTextureArguments: two rects, four borders, a colour, texture, material, pass, border "
              "widths, corner radii");

class Graphics : public System::Object
{
    CIL_CLASS(Graphics, System::Object)
public:
    Graphics() {}
    // Asked of the engine once, by the class constructor.
    CIL_STATIC_FIELD(public, int32_t, maxDrawMeshInstanceCount);
    CIL_CLASS_CONSTRUCTOR();

public:
    CIL_STATIC_METHOD(private, int32_t, Internal_GetMaxDrawMeshInstanceCount, ());

public:
    // Draws in the current immediate-mode GUI pass (the record goes by reference).
    static void Internal_DrawTexture(Internal_DrawTextureArguments& arguments);
};
} // namespace TolvaEngine
