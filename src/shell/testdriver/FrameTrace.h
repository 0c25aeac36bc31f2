#pragma once
// A test run's trace: one JSON line per frame, written after the frame, with the frame
// number, the frame's time (Time.time), the frame's registered fields and, for each game
// object named at the start, its own fields: active in the hierarchy, world position,
// rotation and scale, then the registered object fields. Members keep the order in which
// they are written and registered; numbers are printed so that they read back exactly.
//
//   {"frame":3,"time":0.04,"touches":[],"objects":{"Player":{"active":true,
//    "position":{"x":-4.0,"y":0.0,"z":0.0},"rotation":{...},"scale":{...}}}}
//
// An object not found on a frame (not there yet, or destroyed) is left out of that frame's
// "objects". Main thread only.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class GameObject;
class JSONWrite;
class Object;
struct RuntimeTypeInfo;

enum TraceFieldScope
{
    // Once per line, after "time".
    kTraceFrameField,
    // Once per traced object, after its own fields.
    kTraceObjectField,
};

// Writes the member `name` into `out` (out.Transfer(value, name)), or nothing when it has
// nothing to say (an object without the component the field reads); `object` is null for
// frame fields.
typedef void (*TraceFieldWriter)(GameObject* object, JSONWrite& out, const char* name);

// Adds a field to every trace from now on; a second registration of a name replaces the
// first in place.
void RegisterTraceField(const char* name, TraceFieldScope scope, TraceFieldWriter writer);
void UnregisterTraceField(const char* name);

class FrameTrace
{
public:
    FrameTrace() = default;
    ~FrameTrace();
    FrameTrace(const FrameTrace&) = delete;
    FrameTrace& operator=(const FrameTrace&) = delete;

    // Creates (or empties) the file; false with the reason when it cannot be written.
    bool Open(const std::string& path, std::string& problem);
    void SetObjectNames(std::vector<std::string> names);
    // The names no game object has now (the first scene is in).
    std::vector<std::string> FindMissingObjects();
    // The line of a frame that has just run.
    void WriteFrame(uint64_t frame, double time);
    // Flushes and closes; false when something could not be written.
    bool Close();

private:
    struct Traced
    {
        std::string name;
        int32_t instanceID = 0;
    };
    // Each traced name's object now (null where there is none), in the order of the names.
    std::vector<GameObject*> ResolveAll();

    std::FILE* m_File = nullptr;
    bool m_WriteFailed = false;
    std::vector<Traced> m_Objects;
};

// The game object of that name, preferring scene objects, then the lowest instance ID;
// null when there is none. Inactive objects are found too.
GameObject* FindGameObjectByName(const std::string& name);
// The same for each name, in one search of the loaded objects.
std::vector<GameObject*> FindGameObjectsByName(const std::vector<std::string>& names);
// The loaded objects of the type (derived types too), in no particular order. While a frame's
// line is written, one search of the loaded objects serves every type its fields ask for.
const std::vector<Object*>& TracedObjectsOfType(const RuntimeTypeInfo* type);
