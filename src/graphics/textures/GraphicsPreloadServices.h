#pragma once
// What the loading code asks of the graphics library: the asynchronous texture uploads (a
// step per preload tick, a loaded texture's upload fence, whether that fence is done) and the
// procedural material system (its loading count, whether it is busy, its step). Installed by
// the texture module's start-up, removed at its clean-up.
void InstallGraphicsPreloadServices();
void RemoveGraphicsPreloadServices();
