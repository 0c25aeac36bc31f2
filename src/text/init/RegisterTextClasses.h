#pragma once
// The engine classes of the text library (TextRendering::Font, UI::Canvas, UI::CanvasGroup,
// UI::CanvasRenderer). Programs pass this to
// InitializeObjectModel with the other libraries' lists.
void RegisterTextClasses();
