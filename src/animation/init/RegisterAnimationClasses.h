#pragma once
// The animation library's engine classes, for start-up class lists.
void RegisterAnimationClasses();
