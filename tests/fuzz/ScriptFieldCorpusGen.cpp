// Writes the seed corpus of the script field reader's fuzz target: the script fields of a
// component holding every entry type, filled and at their defaults.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "scriptdata/ScriptFieldWorld.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "serialize/cache/MemoryCacher.h"
#include "serialize/transfer/TransferStreamReader.h"

namespace
{
std::vector<uint8_t> WriteFields(MonoBehaviour& behaviour)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cacher(bytes);
    TransferStreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(cacher);
    TransferScriptInstance(writer, behaviour.GetInstance(), behaviour.GetClass(), behaviour.GetScriptCache());
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    if (!StartScriptFieldWorld())
        return 1;
    const std::string folder = argv[1];
    MonoBehaviour* defaults = NewScriptComponent("Everything");
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    MonoBehaviour* filled = NewScriptComponent("Everything");
    FillEverything(*filled, *enemy);
    const bool saved = Save(folder + "/defaults.bin", WriteFields(*defaults)) && Save(folder + "/filled.bin", WriteFields(*filled));
    StopScriptFieldWorld();
    return saved ? 0 : 1;
}
