#pragma once
// The engine classes of the text library (TextRenderingPrivate::GUIText, TextRendering::Font,
// UI::Canvas, UI::CanvasGroup, UI::CanvasRenderer, TextRenderingPrivate::TextMesh). Programs
// pass this to InitializeObjectModel with the other libraries' lists.
void RegisterTextClasses();
