#pragma once
// The installed fonts as the text library asks for them: the system's fallback names for its
// language and the face of a family (through the shell's font services over fontconfig).
void InstallShellFontPlatform();
void RemoveShellFontPlatform();
