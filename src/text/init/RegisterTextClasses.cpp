/*
 * Calls the static RegisterClass of six classes from three namespaces, one after the other, and
 * does no other work and reports no result to the caller.
 */
#include "text/init/RegisterTextClasses.h"

#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasGroup.h"
#include "text/canvas/CanvasRenderer.h"
#include "text/fonts/Font.h"
#include "text/legacy/GUIText.h"
#include "text/legacy/TextMesh.h"

void RegisterTextClasses()
{
    TextRenderingPrivate::GUIText::RegisterClass();
    TextRendering::Font::RegisterClass();
    UI::Canvas::RegisterClass();
    UI::CanvasGroup::RegisterClass();
    UI::CanvasRenderer::RegisterClass();
    TextRenderingPrivate::TextMesh::RegisterClass();
}
