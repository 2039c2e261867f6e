#pragma once

#include "model/FileKind.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The program's fixed colours: the eight project colours (a project stores only the index) and
// the tint of each file kind.
namespace design {

const QList<QColor>& projectPalette();

// Any index is accepted; it wraps into the palette, negative ones included.
QColor projectColor(int index);

QColor kindTint(FileKind kind);

// The program's own accent (streak badge, card faces, onboarding), apart from the desktop's:
// a deep orange-brown on light backgrounds, a bright orange on dark ones.
QColor designAccent(bool dark);

} // namespace design

// The same colours for views; the Theme singleton passes them on.
class DesignColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QList<QColor> projectPalette READ projectPalette CONSTANT)

public:
    using QObject::QObject;

    static QList<QColor> projectPalette() { return design::projectPalette(); }
    Q_INVOKABLE static QColor projectColor(int index) { return design::projectColor(index); }
    // `kind` is a kind's stored name ("image" …); an unknown name gets the tint of "other".
    Q_INVOKABLE static QColor kindTint(const QString& kind);
    Q_INVOKABLE static QColor accent(bool dark) { return design::designAccent(dark); }
    // The symbol name of a kind, by its stored name.
    Q_INVOKABLE static QString kindSymbol(const QString& kind);
};
