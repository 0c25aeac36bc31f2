#pragma once
// Stored forms the lighting managers share: the ambient probe's 27 coefficients and the
// references to classes whose own headers live elsewhere (or that are not registered here).
#include "core/math/SphericalHarmonicsL2.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "serialize/transfer/SerializedValueTypes.h"

class Cubemap;
class Light;
class LightProbes;
template<> inline const char* ObjectReferenceField<Cubemap>::GetTypeString() { return "PPtr<Cubemap>"; }
template<> inline const char* ObjectReferenceField<Light>::GetTypeString() { return "PPtr<Light>"; }
template<> inline const char* ObjectReferenceField<LightProbes>::GetTypeString() { return "PPtr<LightProbes>"; }

static_assert(sizeof(SphericalHarmonicsL2) == 27 * sizeof(float));

// "sh[ 0]" ... "sh[26]": nine coefficients of red, then of green, then of blue.
template<>
struct SerializeTraits<SphericalHarmonicsL2> : SerializeTraitsPlainRecord<SphericalHarmonicsL2>
{
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template<class TransferFunction>
    static void Transfer(SphericalHarmonicsL2& probe, TransferFunction& transfer)
    {
        static const char* const kNames[27] = {"sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]",
                                               "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]",
                                               "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]",
                                               "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < 27; ++i)
            transfer.Transfer(probe.sh[i], kNames[i]);
    }
};
