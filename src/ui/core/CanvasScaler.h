/*
 * Declares the scaler's settings, their accessors and the overridable steps that turn them into
 * canvas values. Setters only store, some after limiting the value; nothing reaches the canvas
 * until the next ApplyScaling, normally from Update. Which settings count depends on the canvas's
 * render mode first and on the scale mode second, so a stored setting can be without effect until
 * its mode is chosen.
 */
#pragma once
// TolvaEngine.UI.CanvasScaler: sets its root canvas's scale factor and reference pixels per unit
// every frame, so one layout fits screens of different sizes and densities. Values reach the
// canvas only when they differ from the last ones this scaler handed over.
#include "api/attributes/RangeAttribute.h"
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/attributes/TooltipAttribute.h"
#include "api/math/Vector2.h"
#include "api/ui/Canvas.h"
#include "ui/core/UIBehaviourBase.h"

namespace TolvaEngine::UI
{
// Chooses the calculation for a root canvas that is not in world space.
enum class CanvasScaleMode : int32_t
{
    // The scale factor is m_ScaleFactor as it stands, whatever the screen's size or density.
    FixedPixelSize = 0,
    // The factor comes from the ratios of screen size to m_ReferenceResolution, combined as
    // ScreenMatchMode says.
    ScaleWithScreen = 1,
    // The factor comes from the screen's dpi and the physical unit, so sizes hold in real-world
    // units.
    FixedPhysicalSize = 2,
};

// Says how the width ratio and the height ratio become one factor; read only under
// ScaleWithScreen.
enum class ScreenMatchMode : int32_t
{
    // Mixes both ratios by m_WidthHeightWeight: 0 follows the width alone, 1 the height alone.
    BlendWidthHeight = 0,
    // Takes the smaller ratio, so the whole reference area stays within the screen.
    FitInside = 1,
    // Takes the larger ratio, so the reference area covers the screen and may reach past it in one
    // direction.
    FillScreen = 2,
};

// The unit that one canvas unit stands for under FixedPhysicalSize; UnitsPerInch turns it into a
// number.
enum class PhysicalUnit : int32_t
{
    Centimeters = 0,
    Millimeters = 1,
    Inches = 2,
    Points = 3,
    Picas = 4,
};

class CanvasScaler : public UIBehaviourBase
{
    CIL_CLASS(CanvasScaler, UIBehaviourBase)
public:
    // Ignored while the canvas renders in world space.
    CIL_FIELD(private, CanvasScaleMode, m_ScaleMode, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::TooltipAttribute, cilnat::Literal("Determines how UI elements in the Canvas are scaled.")>) =
        CanvasScaleMode::FixedPixelSize;
    // Handed to the canvas unchanged in every mode but FixedPhysicalSize, which first multiplies
    // it by the units per inch and divides it by m_DefaultSpriteDpi.
    CIL_FIELD(private, float, m_ReferencePixelsPerUnit, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::TooltipAttribute,
                           cilnat::Literal("If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will "
                                           "cover one unit in the UI.")>) = 100.0f;
    // Read only under FixedPixelSize; the other modes compute their own factor.
    CIL_FIELD(private, float, m_ScaleFactor, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::TooltipAttribute, cilnat::Literal("Scales all UI elements in the Canvas by this factor.")>) =
        1.0f;
    // Divides the screen size under ScaleWithScreen: a screen of 1600 by 1200 against the default
    // 800 by 600 gives a ratio of 2 both ways.
    CIL_FIELD(private, Vector2, m_ReferenceResolution, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::TooltipAttribute,
                           cilnat::Literal("The resolution the UI layout is designed for. If the screen resolution is larger, "
                                           "the UI will be scaled up, and if it's smaller, the UI will be scaled down. This is "
                                           "done in accordance with the Screen Match Mode.")>) = Vector2(800.0f, 600.0f);
    CIL_FIELD(private, ScreenMatchMode, m_ScreenMatchMode, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::TooltipAttribute,
                           cilnat::Literal("A mode used to scale the canvas area if the aspect ratio of the current resolution "
                                           "doesn't fit the reference resolution.")>) = ScreenMatchMode::BlendWidthHeight;
    // Used only by BlendWidthHeight, which clamps it to 0..1 at the time of use; the setter stores
    // it as given.
    CIL_FIELD(private, float, m_WidthHeightWeight, TolvaEngine::SerializeField, cilnat::Attr<TolvaEngine::RangeAttribute, 0, 1>,
              cilnat::Attr<TolvaEngine::TooltipAttribute,
                           cilnat::Literal("Determines if the scaling is using the width or height as reference, or a mix in "
                                           "between.")>) = 0.0f;
    // Affects both canvas values under FixedPhysicalSize: a change from points to inches raises
    // the scale factor 72 times and lowers the reference pixels per unit by the same ratio.
    CIL_FIELD(private, PhysicalUnit, m_PhysicalUnit, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::TooltipAttribute, cilnat::Literal("The physical unit to specify positions and sizes in.")>) =
        PhysicalUnit::Points;
    // Steps in only when the screen reports a dpi of 0; a dpi it does report takes precedence.
    CIL_FIELD(private, float, m_FallbackScreenDpi, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::TooltipAttribute, cilnat::Literal("The DPI to assume if the screen DPI is not known.")>) =
        96.0f;
    // A divisor under FixedPhysicalSize, which is why its setter keeps it at 1 or more.
    CIL_FIELD(private, float, m_DefaultSpriteDpi, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::TooltipAttribute,
                           cilnat::Literal("The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that "
                                           "matches the 'Reference Pixels Per Unit' setting.")>) = 96.0f;
    // Serves as the scale factor of a world-space canvas and is read in no other mode.
    CIL_FIELD(private, float, m_DynamicPixelsPerUnit, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::TooltipAttribute,
                           cilnat::Literal("The amount of pixels per unit to use for dynamically created bitmaps in the UI, "
                                           "such as Text.")>) = 1.0f;
    // Fetched in OnEnable from the same game object. While it is null, the scaling and both
    // SetCanvas methods do nothing.
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Canvas>, m_Canvas);
    // This and the next field start at the values OnDisable restores, so a scaler whose results
    // are 1 and 100 sends nothing to the canvas at first.
    CIL_RUNTIME_FIELD(private, float, m_LastScaleFactor) = 1.0f;
    CIL_RUNTIME_FIELD(private, float, m_LastReferencePixelsPerUnit) = 100.0f;

public:
    CanvasScaler() {}

    CIL_METHOD(public, CanvasScaleMode, get_uiScaleMode, ()) { return m_ScaleMode; }
    CIL_METHOD(public, void, set_uiScaleMode, (CanvasScaleMode value)) { m_ScaleMode = value; }
    CIL_METHOD(public, float, get_referencePixelsPerUnit, ()) { return m_ReferencePixelsPerUnit; }
    CIL_METHOD(public, void, set_referencePixelsPerUnit, (float value)) { m_ReferencePixelsPerUnit = value; }
    CIL_METHOD(public, float, get_scaleFactor, ()) { return m_ScaleFactor; }
    // At least 0.01: a zero factor would collapse the canvas.
    CIL_METHOD(public, void, set_scaleFactor, (float value));
    CIL_METHOD(public, Vector2, get_referenceResolution, ()) { return m_ReferenceResolution; }
    // A component nearer to 0 than 0.00001 becomes 0.00001 with its sign (0 counts as positive):
    // the scaling divides by it.
    CIL_METHOD(public, void, set_referenceResolution, (Vector2 value));
    CIL_METHOD(public, ScreenMatchMode, get_screenMatchMode, ()) { return m_ScreenMatchMode; }
    CIL_METHOD(public, void, set_screenMatchMode, (ScreenMatchMode value)) { m_ScreenMatchMode = value; }
    CIL_METHOD(public, float, get_matchWidthOrHeight, ()) { return m_WidthHeightWeight; }
    CIL_METHOD(public, void, set_matchWidthOrHeight, (float value)) { m_WidthHeightWeight = value; }
    CIL_METHOD(public, PhysicalUnit, get_physicalUnit, ()) { return m_PhysicalUnit; }
    CIL_METHOD(public, void, set_physicalUnit, (PhysicalUnit value)) { m_PhysicalUnit = value; }
    CIL_METHOD(public, float, get_fallbackScreenDPI, ()) { return m_FallbackScreenDpi; }
    CIL_METHOD(public, void, set_fallbackScreenDPI, (float value)) { m_FallbackScreenDpi = value; }
    CIL_METHOD(public, float, get_defaultSpriteDPI, ()) { return m_DefaultSpriteDpi; }
    // At least 1.
    CIL_METHOD(public, void, set_defaultSpriteDPI, (float value));
    CIL_METHOD(public, float, get_dynamicPixelsPerUnit, ()) { return m_DynamicPixelsPerUnit; }
    CIL_METHOD(public, void, set_dynamicPixelsPerUnit, (float value)) { m_DynamicPixelsPerUnit = value; }
    CIL_PROPERTY(uiScaleMode, get_uiScaleMode, set_uiScaleMode);
    CIL_PROPERTY(referencePixelsPerUnit, get_referencePixelsPerUnit, set_referencePixelsPerUnit);
    CIL_PROPERTY(scaleFactor, get_scaleFactor, set_scaleFactor);
    CIL_PROPERTY(referenceResolution, get_referenceResolution, set_referenceResolution);
    CIL_PROPERTY(screenMatchMode, get_screenMatchMode, set_screenMatchMode);
    CIL_PROPERTY(matchWidthOrHeight, get_matchWidthOrHeight, set_matchWidthOrHeight);
    CIL_PROPERTY(physicalUnit, get_physicalUnit, set_physicalUnit);
    CIL_PROPERTY(fallbackScreenDPI, get_fallbackScreenDPI, set_fallbackScreenDPI);
    CIL_PROPERTY(defaultSpriteDPI, get_defaultSpriteDPI, set_defaultSpriteDPI);
    CIL_PROPERTY(dynamicPixelsPerUnit, get_dynamicPixelsPerUnit, set_dynamicPixelsPerUnit);

    // Units of the physical unit per inch (2.54, 25.4, 1, 72, 6); 1 for an unknown unit.
    static float UnitsPerInch(PhysicalUnit unit);

protected:
    // Overrides must call this one, or the canvas is never fetched and no scaling happens.
    CIL_OVERRIDE_METHOD(protected, void, OnEnable, ());
    CIL_VIRTUAL_METHOD(protected, void, Update, ());
    CIL_OVERRIDE_METHOD(protected, void, OnDisable, ());
    // The four methods after this one are its branches; an override here can replace the choice of
    // mode, an override of a branch only that mode's arithmetic.
    CIL_VIRTUAL_METHOD(protected, void, ApplyScaling, ());
    CIL_VIRTUAL_METHOD(protected, void, ApplyWorldSpace, ());
    CIL_VIRTUAL_METHOD(protected, void, ApplyFixedPixelSize, ());
    CIL_VIRTUAL_METHOD(protected, void, ApplyScaleWithScreen, ());
    CIL_VIRTUAL_METHOD(protected, void, ApplyFixedPhysicalSize, ());
    // Overridden branches should hand over their results through this method and the next, so that
    // the remembered values match what the canvas was given.
    CIL_METHOD(protected, void, SetCanvasScaleFactor, (float value));
    CIL_METHOD(protected, void, SetCanvasReferencePixelsPerUnit, (float value));
};
} // namespace TolvaEngine::UI
