// Loads any bytes as a settings file: the reader must never crash, read outside
// its buffers or loop, whatever the lines, numbers or line ends.
#include "mixer/model/tests/ModelFixture.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static krv5model::test::ModelRig* rig = [] {
        auto* opened = new krv5model::test::ModelRig;
        opened->OpenCard();
        return opened;
    }();
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!file) {
        return 0;  // fmemopen refuses an empty buffer
    }
    rig->model->LoadFromFile(file);
    std::fclose(file);
    return 0;
}
