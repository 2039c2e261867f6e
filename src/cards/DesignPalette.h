#pragma once

#include "model/FileKind.h"

#include <QColor>
#include <QList>

// The program's fixed colours: the eight project colours (a project stores only the index) and
// the tint of each file kind.
namespace design {

const QList<QColor>& projectPalette();

// Any index is accepted; it wraps into the palette, negative ones included.
QColor projectColor(int index);

QColor kindTint(FileKind kind);

} // namespace design
