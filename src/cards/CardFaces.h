#pragma once

#include "cards/CardFace.h"
#include "model/FileItem.h"

#include <QFont>
#include <QHash>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The grid's columns for its width.
struct GridColumns
{
    Q_GADGET
    QML_VALUE_TYPE(gridColumns)
    Q_PROPERTY(int columns MEMBER columns CONSTANT)
    Q_PROPERTY(double columnWidth MEMBER columnWidth CONSTANT)
    Q_PROPERTY(double leftInset MEMBER leftInset CONSTANT)

public:
    int columns = 1;
    double columnWidth = 0;
    double leftInset = 0; // from the grid's left edge to the first column

    friend bool operator==(const GridColumns&, const GridColumns&) = default;
};

// How far the front card leans towards the pending project's slot: nothing when it does not.
struct DeckLean
{
    Q_GADGET
    QML_VALUE_TYPE(deckLean)
    Q_PROPERTY(double x MEMBER x CONSTANT)
    Q_PROPERTY(double y MEMBER y CONSTANT)
    Q_PROPERTY(double angle MEMBER angle CONSTANT)

public:
    double x = 0;
    double y = 0;
    double angle = 0; // degrees, clockwise

    friend bool operator==(const DeckLean&, const DeckLean&) = default;
};

class FrameStore;
class QJSEngine;
class QQmlEngine;
class TriageModel;

// What the card views read that is worked out in C++: everything a face shows of a card, the deck's
// arithmetic, and the few actions on files inside a card.
class CardFaces : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("engine/TriageModel.h")
    Q_MOC_INCLUDE("cards/FrameStore.h")

public:
    static CardFaces* create(QQmlEngine*, QJSEngine*);

    // The queued card with that URL as its faces show it; not valid when the queue no longer
    // holds it. Worked out once per change of the card, however often bindings ask.
    Q_INVOKABLE CardFace card(TriageModel* model, const QString& url);
    // The files of the queued card with that URL, for the open card's list; owned by the caller.
    Q_INVOKABLE CardMemberList* members(TriageModel* model, const QString& url) const;
    // The subfolders the card's files would go to in its suggested project, for the chip; undefined
    // without a suggestion.
    Q_INVOKABLE QVariant suggestedRoleNames(TriageModel* model, const QString& url) const;
    // The batch summary ends with the hint to split, until the user has handled a few batches.
    Q_INVOKABLE bool teachesSplit(TriageModel* model) const;

    Q_INVOKABLE double deckTilt(const QString& url) const;
    Q_INVOKABLE int deckDepth(int waiting) const;
    Q_INVOKABLE GridColumns gridLayout(double width) const;
    // cardText::elideMiddle, for names that wrap onto a few lines.
    Q_INVOKABLE QString elideMiddle(const QString& text, const QFont& font, double width, int lines) const;
    // The front card leaning towards the pending project's slot; no lean when the card is held
    // still (reduced motion, a card behind the front one, a card being dragged).
    Q_INVOKABLE DeckLean pendingLean(FrameStore* frames, TriageModel* model, bool still) const;

    // A file inside a card: previewed, or shown in the file manager, alone.
    Q_INVOKABLE void previewFile(TriageModel* model, const QString& cardURL, const QString& fileURL) const;
    Q_INVOKABLE void revealFile(TriageModel* model, const QString& cardURL, const QString& fileURL) const;

private:
    // The faces last worked out, by card URL: a few cards are on screen at a time.
    QHash<QString, CardFace> m_faces;
};
