#pragma once
// The start-up class list: one explicit call per engine class, so that registration does
// not depend on the order of static initialisation. Every new engine class adds its
// RegisterClass call here (or to the list of the library that owns it).
void RegisterAllClasses();
