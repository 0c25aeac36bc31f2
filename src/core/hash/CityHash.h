#pragma once
// CityHash64 (version 1.1): keys the back end's descriptor state caches.
#include <cstddef>
#include <cstdint>

uint64_t CityHash64(const void* bytes, size_t length);
