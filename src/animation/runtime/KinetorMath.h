#pragma once
// The vector values of the animation runtime. A float3 occupies a 16-byte slot like a
// float4 (its fourth float is never serialized), so kernels treat both as four floats.
#include <cstdint>

#include "serialize/transfer/SerializeTraits.h"
#include "serialize/transfer/TransferFlags.h"

namespace kinetor
{
namespace math
{
struct alignas(16) float4
{
    float x = 0, y = 0, z = 0, w = 0;
};

struct alignas(16) float3
{
    float x = 0, y = 0, z = 0, w = 0;
};

// Translation, rotation (quaternion x, y, z, w) and scale.
struct alignas(16) xform
{
    float4 t{0, 0, 0, 0};
    float4 q{0, 0, 0, 1};
    float4 s{1, 1, 1, 1};

    static const char* GetTypeString() { return "xform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
} // namespace math
} // namespace kinetor

template<>
struct SerializeTraits<kinetor::math::float4>
{
    static constexpr SerializeKind kKind = SerializeKind::kRecord;
    static constexpr bool kAllowTypeMismatch = true;
    static constexpr bool kBulkCopyable = true;
    static constexpr uint64_t kMinStreamSize = 16;
    static const char* GetTypeString() { return "float4"; }
    template<class TransferFunction>
    static void Transfer(kinetor::math::float4& v, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
        transfer.Transfer(v.w, "w");
    }
};

template<>
struct SerializeTraits<kinetor::math::float3>
{
    static constexpr SerializeKind kKind = SerializeKind::kRecord;
    static constexpr bool kAllowTypeMismatch = true;
    static constexpr bool kBulkCopyable = false;
    static constexpr uint64_t kMinStreamSize = 12;
    static const char* GetTypeString() { return "float3"; }
    template<class TransferFunction>
    static void Transfer(kinetor::math::float3& v, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
        // The memory copies lay out the whole slot.
        if constexpr (requires { TransferFunction::kIsBlobLayout; })
            transfer.Transfer(v.w, "w");
    }
};

template<class TransferFunction>
void kinetor::math::xform::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(t, "t");
    transfer.Transfer(q, "q");
    transfer.Transfer(s, "s");
}
