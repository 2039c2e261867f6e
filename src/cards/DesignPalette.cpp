/*
 * Holds the colour tables and the lookups into them. The functions in the design namespace work on
 * indexes and FileKind values; the DesignColors methods below first turn a kind's stored name into
 * a FileKind and then use the same lookups, so views and C++ code get the same tint.
 */
#include "cards/DesignPalette.h"

namespace design {

const QList<QColor>& projectPalette()
{
    // The position of a colour is its identity to callers of projectColor: reordering the list or
    // changing its length gives existing indexes other colours.
    static const QList<QColor> palette {
        QColor::fromRgbF(0.50f, 0.47f, 0.87f), // violet
        QColor::fromRgbF(0.11f, 0.62f, 0.46f), // teal green
        QColor::fromRgbF(0.85f, 0.35f, 0.19f), // vermilion
        QColor::fromRgbF(0.83f, 0.33f, 0.49f), // raspberry
        QColor::fromRgbF(0.22f, 0.54f, 0.87f), // blue
        QColor::fromRgbF(0.73f, 0.46f, 0.09f), // amber
        QColor::fromRgbF(0.39f, 0.60f, 0.13f), // leaf green
        QColor::fromRgbF(0.45f, 0.45f, 0.50f), // slate grey
    };
    return palette;
}

QColor projectColor(int index)
{
    const int size = int(projectPalette().size());
    // The remainder takes the sign of the index in C++, hence the added size. With eight colours,
    // -1 gives -1, then 7, the last colour; 8 gives 0, the first.
    return projectPalette()[((index % size) + size) % size];
}

QColor kindTint(FileKind kind)
{
    static const QColor indigo(88, 86, 214);
    static const QColor purple(175, 82, 222);
    static const QColor orange(255, 149, 0);
    static const QColor teal(48, 176, 199);
    static const QColor blue(0, 122, 255);
    static const QColor brown(162, 132, 94);
    static const QColor gray(142, 142, 147);
    switch (kind) {
    case FileKind::image:
    case FileKind::vector:
        return indigo;
    case FileKind::design:
        return purple;
    case FileKind::video:
        return orange;
    case FileKind::audio:
        return teal;
    case FileKind::document:
    case FileKind::presentation:
    case FileKind::spreadsheet:
        return blue;
    case FileKind::archive:
    case FileKind::folder:
        return brown;
    case FileKind::font:
    case FileKind::code:
    case FileKind::other:
        break;
    }
    return gray;
}

QColor designAccent(bool dark)
{
    return dark ? QColor(255, 159, 10) : QColor::fromRgbF(0.70f, 0.33f, 0.0f);
}

} // namespace design

QColor DesignColors::kindTint(const QString& kind)
{
    return design::kindTint(fileKind::fromString(kind).value_or(FileKind::other));
}

QString DesignColors::kindSymbol(const QString& kind)
{
    return fileKind::symbol(fileKind::fromString(kind).value_or(FileKind::other));
}
