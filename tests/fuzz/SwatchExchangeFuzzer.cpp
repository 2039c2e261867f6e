// Feeds arbitrary bytes to the .ase reader as a file's contents would be, and checks what it
// gives back.
#include "previews/SwatchExchange.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool isUnit(double value)
{
    return value >= 0 && value <= 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace previews;
    const std::optional<Swatches> swatches
        = parseSwatchExchange(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!swatches)
        return 0;
    check(swatches->colors.size() <= qsizetype(maxSwatchBlocks), "at most one colour per block read");
    for (const Swatches::Swatch& swatch : swatches->colors) {
        check(isUnit(swatch.red) && isUnit(swatch.green) && isUnit(swatch.blue), "components in 0…1");
        check(swatch.name.size() <= qsizetype(size) / 2, "a name from the file's bytes");
    }
    return 0;
}
