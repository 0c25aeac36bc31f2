#pragma once
// Shader property names as integers. Every name a shader, material or the engine uses for a
// shader value becomes an ID once; run-time code compares IDs. The top two bits tell the
// families apart: 00 a name of the process-wide registry (IDs from 0 in registration order),
// 01, 10 and 11 the device's built-in vectors, matrices and textures, whose low 30 bits are
// the index into the device's built-in value block. -1 is "not initialised".
//
// This folder holds the shader property layer the device needs (names, property sheets,
// keywords, the global pass context and the value resolution of draws). It sits in the
// graphics library because the device reads it; the shader library above builds on it.
#include <cstdint>

inline constexpr uint32_t kShaderPropertyTagMask = 0xC0000000u;
inline constexpr uint32_t kShaderPropertyIndexMask = 0x3FFFFFFFu;
inline constexpr uint32_t kShaderPropertyBuiltinVector = 0x40000000u;
inline constexpr uint32_t kShaderPropertyBuiltinMatrix = 0x80000000u;
inline constexpr uint32_t kShaderPropertyBuiltinTexEnv = 0xC0000000u;

inline bool IsBuiltinPropertyID(int32_t id)
{
    return id != -1 && (uint32_t(id) & kShaderPropertyTagMask) != 0;
}
inline uint32_t GetPropertyIDTag(int32_t id)
{
    return uint32_t(id) & kShaderPropertyTagMask;
}
inline int32_t GetBuiltinPropertyIndex(int32_t id)
{
    return int32_t(uint32_t(id) & kShaderPropertyIndexMask);
}

struct FastPropertyName
{
    int32_t index = -1;

    // Before the registry exists (static initialisers) the request is queued and the ID stays
    // -1 until InitializePropertyNameRegistry drains the queue, so only objects that outlive
    // start-up may be initialised that early.
    void Init(const char* name);
    const char* GetName() const { return GetName(index); }
    bool IsValid() const { return index != -1; }

    // Never null: "<noninit>" for -1 and for IDs that were never handed out. An alias gives
    // its table's own name.
    static const char* GetName(int32_t id);
};

// The ID of a name; -1 while the registry does not exist (nothing is queued for it).
int32_t GetPropertyID(const char* name);

// The 28-bit hash animation bindings find a property by: the CRC-32 of the name's bytes,
// low 28 bits.
uint32_t ComputePropertyNameHash(const char* name);
// The registry ID of a name looked up before whose hash matches; the last match in name
// order wins. -1 when none matches.
int32_t FindPropertyIDByNameHash(uint32_t hash);

// Start-up and shutdown of the registry (runtime initialisation order 0). Start-up builds the
// built-in name tables, registers the empty name as ID 0 and drains the early queue.
void InitializePropertyNameRegistry();
void CleanupPropertyNameRegistry();
bool IsPropertyNameRegistryCreated();

// The early queue's reserved room for requests made before start-up. More requests are kept
// too (the queue grows): a static initialiser's name is never dropped.
inline constexpr int kMaxQueuedPropertyNames = 500;
