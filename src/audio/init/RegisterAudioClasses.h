#pragma once
// The engine classes of the audio library (AudioManager). Programs pass this to
// InitializeObjectModel with the other libraries' lists.
void RegisterAudioClasses();
