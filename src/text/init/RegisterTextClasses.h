#pragma once
// The engine classes of the text library (TextRendering::Font). Programs pass this to
// InitializeObjectModel with the other libraries' lists.
void RegisterTextClasses();
