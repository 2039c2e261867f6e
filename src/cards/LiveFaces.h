#pragma once

#include "model/FileItem.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What moves over a card's picture while the card shows its details: a video's frames scrubbed by
// the pointer, or a 3D model turning; nothing for other files, batches and folders.
class LiveFaces : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class Kind { None, Scrubber, Turntable };
    Q_ENUM(Kind)

    static Kind kindFor(const FileItem& item);

    // The pointer's place across a view `width` wide as a fraction 0…1 (a view narrower than a
    // point is not divided by).
    Q_INVOKABLE static double scrubPosition(double x, double width);
    // The frame shown at a scrub position among `count` frames; -1 when there is none to show.
    static int frameIndex(qsizetype count, double position);
};
