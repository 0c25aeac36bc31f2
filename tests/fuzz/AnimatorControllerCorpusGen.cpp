// Writes the seed corpus of the controller constant fuzz target: the empty constant and the
// two-layer constant of the controller tests, in their stream form.
// Usage: animator_controller_corpus_gen <output folder>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "animation/controller/ControllerTestSupport.h"
#include "serialize/transfer/TransferUtility.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    using namespace kinetor;
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    animation::ControllerConstant empty;
    animation::ControllerConstant* full = controller_test::BuildTwoLayerConstant(allocator);
    std::vector<uint8_t> emptyBytes;
    std::vector<uint8_t> fullBytes;
    if (!WriteToBytes(empty, emptyBytes, 0, &allocator) || !WriteToBytes(*full, fullBytes, 0, &allocator))
        return 1;
    const std::string folder = argv[1];
    return WriteCorpusFile(folder + "/controller_empty.bin", emptyBytes) && WriteCorpusFile(folder + "/controller_two_layers.bin", fullBytes)
               ? 0
               : 1;
}
