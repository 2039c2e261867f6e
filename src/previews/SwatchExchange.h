#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <algorithm>
#include <array>
#include <optional>

// Named colours read from swatch exchange (.ase) files, and the grid of tiles drawn for them.
// Nothing here reads a file or needs more than QtCore and QtGui, so the parser can be built and
// fuzzed on its own.

namespace previews {

struct Swatches {
    struct Swatch {
        QString name;
        double red = 0; // sRGB components in 0…1
        double green = 0;
        double blue = 0;

        friend bool operator==(const Swatch&, const Swatch&) = default;
    };

    QList<Swatch> colors; // in file order
};

// A reader of big-endian numbers over a span of bytes it does not own. A read that would go past
// the span's end gives nothing and leaves the position where it was.
class ByteReader
{
public:
    explicit ByteReader(QByteArrayView bytes)
        : m_bytes(bytes)
    { }

    quint64 offset() const { return m_offset; }
    quint64 remaining() const { return quint64(m_bytes.size()) - m_offset; }
    // Moves to `offset`, at most to the end.
    void seek(quint64 offset) { m_offset = std::min(offset, quint64(m_bytes.size())); }
    // A reader over the next `length` bytes (fewer when the span ends sooner); this one stays put.
    ByteReader sub(quint64 length) const;

    std::optional<QByteArrayView> read(quint64 count);
    std::optional<quint16> readUInt16();
    std::optional<quint32> readUInt32();
    // Up to `count` 32-bit floats, as many as there are bytes for.
    QList<double> readFloats(int count);
    // `units` big-endian UTF-16 code units, up to the first 0 unit; ill-formed units become U+FFFD.
    std::optional<QString> readUtf16(quint32 units);

private:
    QByteArrayView m_bytes;
    quint64 m_offset = 0;
};

// The most blocks of a file that are looked at, whatever its header says.
constexpr quint32 maxSwatchBlocks = 10000;

// The colours of a swatch exchange file: nothing when it is shorter than its header or is no such
// file; damage after the header only ends the list early or drops the damaged entries.
std::optional<Swatches> parseSwatchExchange(QByteArrayView bytes);

// One colour entry, read from a reader over the entry's block and nothing beyond it.
std::optional<Swatches::Swatch> parseSwatchColorEntry(ByteReader& reader);

// CIE Lab (D50) as sRGB components, not clamped.
std::array<double, 3> labToSRGB(double l, double a, double b);

// The card picture: the first 24 colours as rounded tiles on a dark ground, named when there are
// at most 12. Nothing for a palette without colours or when the picture can't be made.
std::optional<QImage> renderSwatchGrid(const Swatches& swatches, QSizeF points, double scale);

} // namespace previews
