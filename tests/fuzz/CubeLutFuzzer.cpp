// Feeds arbitrary bytes to the .cube reader as a file's contents would be, and checks what it
// gives back.
#include "previews/CubeLut.h"

#include <cmath>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace previews;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> text = cubeText(bytes);
    if (!text)
        return 0;
    const std::optional<Lut> lut = parseCubeLut(*text);
    if (!lut)
        return 0;
    check(lut->size >= 2, "size of at least 2");
    const qsizetype entries = lut->is3D ? qsizetype(lut->size) * lut->size * lut->size : lut->size;
    check(lut->size <= (lut->is3D ? Lut::maxSize3D : Lut::maxSize1D), "size in range");
    check(lut->table.size() == entries, "one entry per grid point");
    check(!lut->title || !lut->title->isEmpty(), "no empty title");
    for (const LutColour& colour : lut->table)
        check(std::isfinite(colour[0]) && std::isfinite(colour[1]) && std::isfinite(colour[2]), "finite entries");
    for (int i = 0; i < 3; ++i)
        check(std::isfinite(lut->domainMin[i]) && std::isfinite(lut->domainMax[i]), "finite domain");
    // Every pixel of a small chart goes through the table, corners and all.
    check(lutChartImage(&*lut, QSizeF(6, 4), 2).has_value(), "a chart");
    lut->lookup({-1, 2, std::nan("")});
    return 0;
}
