#pragma once
// The check every binding that takes a playable from a script runs first. A script's handle
// is the node's address and the version the node had when the handle was made; nodes are
// kept in pools and bump their version when freed, so a handle outlives its node safely and
// a stale one is told by its version.
#include <cstdint>

#include "animation/playables/PlayableHandle.h"

// The managed PlayableHandle's layout: the node, then the version (0 for a handle never made
// by a create method).
typedef PlayableHandle PlayableHandleData;
static_assert(sizeof(PlayableHandleData) == 16, "a playable handle is a pointer and a 32-bit version");

// True for a usable handle; otherwise raises the managed exception that says why: a handle
// never made (ArgumentException), a stale one (InvalidOperationException) or, unless null
// is allowed, one without a node (ArgumentNullException).
bool CheckPlayableHandle(const PlayableHandleData& handle, bool allowNull);
