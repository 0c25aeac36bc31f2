#pragma once
// The start-up class list: the engine classes this program keeps, registered once with the
// type registry before any engine object exists (the player's InitializeEngine runs it
// through SetEngineClassList). The twelve non-object types come first, then the engine
// classes in the build's order; a class whose library is not built is absent until it is.
#include <span>

struct BuildClassEntry
{
    const char* name; // with its namespace where it has one ("Tolva::Component")
    void (*registerClass)();
};

std::span<const BuildClassEntry> GetBuildClassList();
void RegisterBuildClasses();
