#pragma once
// Turning a texture's CRN blob into ordinary block-compressed data.
#include <cstdint>

#include "core/memory/MemLabel.h"

// Decodes mipCount levels of imageCount images (1, or 6 for a cubemap) into a new block
// allocated with the label: each image holds a full mip chain, images follow one another.
// On success size and format become those of the returned data; on failure the error is
// logged and null returned. A blob whose size, face count or level count disagrees with the
// caller's is refused.
uint8_t* DecrunchTextureData(const uint8_t* blob, uint32_t& size, int32_t& format, int32_t mipCount, int32_t width, int32_t height,
                             int32_t imageCount, MemLabelId label);
