/*
 * Computes two numbers for a root canvas, its scale factor and its reference pixels per unit, from
 * the chosen mode and the screen. ApplyScaling runs on enable and on each Update, picks one of the
 * four Apply methods, and these pass their results through the two SetCanvas methods, which hold
 * back repeated values. Disabling hands the canvas the neutral pair 1 and 100.
 */
#include "ui/core/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "api/display/Display.h"
#include "api/platform/Screen.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

void CanvasScaler::set_scaleFactor(float value)
{
    m_ScaleFactor = std::max(0.01f, value);
}

// An input of -0.000003 becomes -0.00001, while both 0 and negative zero become +0.00001; the
// extra comparison with zero is there for negative zero, whose sign bit is set.
void CanvasScaler::set_referenceResolution(Vector2 value)
{
    const auto awayFromZero = [](float v) {
        const float limit = 0.00001f;
        if (v > -limit && v < limit)
            return std::signbit(v) && v != 0.0f ? -limit : limit;
        return v;
    };
    m_ReferenceResolution = Vector2(awayFromZero(value.x), awayFromZero(value.y));
}

void CanvasScaler::set_defaultSpriteDPI(float value)
{
    m_DefaultSpriteDpi = std::max(1.0f, value);
}

float CanvasScaler::UnitsPerInch(PhysicalUnit unit)
{
    switch (unit)
    {
    case PhysicalUnit::Centimeters: return 2.54f;
    case PhysicalUnit::Millimeters: return 25.4f;
    case PhysicalUnit::Inches: return 1.0f;
    case PhysicalUnit::Points: return 72.0f;
    case PhysicalUnit::Picas: return 6.0f;
    }
    return 1.0f;
}

// The canvas must be fetched before scaling is applied, as ApplyScaling returns at once without
// one.
void CanvasScaler::OnEnable()
{
    UIBehaviourBase::OnEnable();
    m_Canvas = GetComponent<Canvas>();
    ApplyScaling();
}

void CanvasScaler::Update()
{
    ApplyScaling();
}

// The reset goes through the same setters, so the remembered values follow it and enabling again
// sends the computed values whenever they differ from 1 and 100.
void CanvasScaler::OnDisable()
{
    SetCanvasScaleFactor(1.0f);
    SetCanvasReferencePixelsPerUnit(100.0f);
    UIBehaviourBase::OnDisable();
}

// Nested canvases are left alone. World space is tested before the scale mode, so m_ScaleMode has
// no effect there.
void CanvasScaler::ApplyScaling()
{
    if (m_Canvas == nullptr || !m_Canvas->get_isRootCanvas())
        return;
    if (m_Canvas->get_renderMode() == RenderMode::WorldSpace)
    {
        ApplyWorldSpace();
        return;
    }
    switch (m_ScaleMode)
    {
    case CanvasScaleMode::FixedPixelSize: ApplyFixedPixelSize(); break;
    case CanvasScaleMode::ScaleWithScreen: ApplyScaleWithScreen(); break;
    case CanvasScaleMode::FixedPhysicalSize: ApplyFixedPhysicalSize(); break;
    }
}

void CanvasScaler::ApplyWorldSpace()
{
    SetCanvasScaleFactor(m_DynamicPixelsPerUnit);
    SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyFixedPixelSize()
{
    SetCanvasScaleFactor(m_ScaleFactor);
    SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyScaleWithScreen()
{
    float w = float(Screen::get_width());
    float h = float(Screen::get_height());
    const int32_t display = m_Canvas->get_targetDisplay();
    Ref<cilnat::Array<Ref<Display>>> displays = Display::displayList.Get();
    // Display 0, or an index outside the list, keeps the size reported by Screen; other displays
    // supply their own rendering size.
    if (display > 0 && displays.Get() != nullptr && display < displays->Length())
    {
        w = float((*displays)[display]->get_renderingWidth());
        h = float((*displays)[display]->get_renderingHeight());
    }

    float factor = 0.0f;
    // Take a 1600 by 600 screen and a reference of 800 by 600, so the ratios are 2 and 1. Blending
    // at weight 0.5 gives logarithms 1 and 0, hence 2 to the power 0.5, about 1.41; FitInside
    // gives 1 and FillScreen gives 2.
    switch (m_ScreenMatchMode)
    {
    case ScreenMatchMode::BlendWidthHeight:
    {
        // Blending the logarithms makes a weight of 0.5 the geometric mean of the two ratios.
        const float a = float(std::log2(double(w / m_ReferenceResolution.x)));
        const float b = float(std::log2(double(h / m_ReferenceResolution.y)));
        const float t = std::clamp(m_WidthHeightWeight, 0.0f, 1.0f);
        factor = float(std::pow(2.0, double(a + (b - a) * t)));
        break;
    }
    case ScreenMatchMode::FitInside:
        factor = std::min(w / m_ReferenceResolution.x, h / m_ReferenceResolution.y);
        break;
    case ScreenMatchMode::FillScreen:
        factor = std::max(w / m_ReferenceResolution.x, h / m_ReferenceResolution.y);
        break;
    }
    SetCanvasScaleFactor(factor);
    SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyFixedPhysicalSize()
{
    float dpi = Screen::get_dpi();
    // A dpi of 0 is taken as unknown and replaced by the fallback.
    if (dpi == 0.0f)
        dpi = m_FallbackScreenDpi;
    const float units = UnitsPerInch(m_PhysicalUnit);
    // At 96 dpi in points the factor is 96 / 72, about 1.33, so one canvas unit covers one point.
    // With the default settings the reference pixels per unit become 100 * 72 / 96 = 75.
    SetCanvasScaleFactor(dpi / units);
    SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit * units / m_DefaultSpriteDpi);
}

// The value is remembered only after it has reached a canvas; without a canvas it is not recorded,
// so a later call with the same value still sends it.
void CanvasScaler::SetCanvasScaleFactor(float value)
{
    if (value == m_LastScaleFactor || m_Canvas == nullptr)
        return;
    m_Canvas->set_scaleFactor(value);
    m_LastScaleFactor = value;
}

void CanvasScaler::SetCanvasReferencePixelsPerUnit(float value)
{
    if (value == m_LastReferencePixelsPerUnit || m_Canvas == nullptr)
        return;
    m_Canvas->set_referencePixelsPerUnit(value);
    m_LastReferencePixelsPerUnit = value;
}
} // namespace TolvaEngine::UI
