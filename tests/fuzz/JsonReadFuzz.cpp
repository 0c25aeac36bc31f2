// Untrusted text through the JSON reader: the bytes as a document, then a record with every
// scalar, array and value-type form read from it, by name and by position.
#include <cstdint>
#include <string>
#include <vector>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "scriptdata/json/JSONRead.h"
#include "scriptdata/style/GUIStyleSerialization.h"

namespace
{
int QuietHook(int, const char*, va_list)
{
    return 0;
}

struct FuzzRecord
{
    bool b = false;
    uint8_t u8 = 0, flag = 0;
    int8_t s8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t i = 0;
    uint32_t u = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    std::string s;
    core::string engineText;
    std::vector<int32_t> ints;
    std::vector<std::string> texts;
    std::vector<uint8_t> flags;
    Vector3f v3;
    Quaternionf q;
    Rectf rect;
    Matrix4x4f m;
    ColorRGBAf color;
    ColorRGBA32 c32{};
    AABB bounds;
    JSONBoundsInt boundsInt;
    JSONRectInt rectInt;
    JSONBitField mask;
    JSONPropertyName property;
    Gradient g;
    std::vector<Gradient> gs;
    AnimationCurve curve;
    ObjectReference ref;
    std::vector<Vector2f> v2s;
    std::vector<JSONBitField> masks;
    GUIStyle style;

    static const char* GetTypeString() { return "FuzzRecord"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(b, "b");
        t.Transfer(u8, "u8");
        t.Transfer(flag, "flag", 0x100);
        t.Transfer(s8, "s8");
        t.Transfer(s16, "s16");
        t.Transfer(u16, "u16");
        t.Transfer(i, "i");
        t.Transfer(u, "u");
        t.Transfer(s64, "s64", 0x1000000);
        t.Transfer(u64, "u64");
        t.Transfer(f, "f");
        t.Transfer(d, "d");
        t.Transfer(s, "s");
        t.Transfer(engineText, "engineText");
        t.TransferArray(ints, "ints");
        t.TransferArray(texts, "texts");
        t.TransferArray(flags, "flags", 0x100);
        t.Transfer(v3, "v3");
        t.Transfer(q, "q");
        t.Transfer(rect, "rect");
        t.Transfer(m, "m");
        t.Transfer(color, "color");
        t.Transfer(c32, "c32");
        t.Transfer(bounds, "bounds");
        t.Transfer(boundsInt, "boundsInt");
        t.Transfer(rectInt, "rectInt");
        t.Transfer(mask, "mask");
        t.Transfer(property, "property");
        t.Transfer(g, "g");
        t.TransferArray(gs, "gs");
        t.Transfer(curve, "curve");
        t.Transfer(ref, "ref");
        t.TransferArray(v2s, "v2s");
        t.TransferArray(masks, "masks");
        t.Transfer(style, "style");
    }
};
} // namespace

// The player's start-up on the main thread, once before any input: with the full allocator
// set every block comes from the system heap, where the address sanitizer sees it, and no
// fallback pool is set up and released around each input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(&QuietHook);
    const std::string text(reinterpret_cast<const char*>(data), size); // NUL-terminated copy
    for (uint32_t flags : {0u, 0x1u | 0x2u})
    {
        JSONRead reader(text.c_str(), flags);
        FuzzRecord record;
        record.Transfer(reader);
        reader.Transfer(record, "record");
        reader.Transfer(record, nullptr);
        std::vector<FuzzRecord> records;
        reader.TransferArray(records, nullptr);
        (void)reader.GetDataVersion();
    }
    return 0;
}
