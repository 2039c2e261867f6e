#pragma once

#include "model/FileItem.h"

#include <QDateTime>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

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

    // A card as the faces show it: url, name, kind, kindName, kindSymbol, kindTint, isBatch, title,
    // sizeText, domain, addedDate (invalid when unknown), isDuplicate, duplicateName, companionCount,
    // companionsText, companionsTooltip, memberCount, membersTooltip, summary, members ({url, name,
    // kind, detail}), sheet ({first, rows, overflowURL, overflowCount}; files as {url, kind}).
    static QVariantMap describe(const FileItem& card);

    // The queued card with that URL, described; empty when the queue no longer holds it.
    Q_INVOKABLE QVariantMap card(TriageModel* model, const QString& url) const;
    // The subfolders the card's files would go to in its suggested project, for the chip; undefined
    // without a suggestion.
    Q_INVOKABLE QVariant suggestedRoleNames(TriageModel* model, const QString& url) const;
    // The batch summary ends with the hint to split, until the user has handled a few batches.
    Q_INVOKABLE bool teachesSplit(TriageModel* model) const;

    Q_INVOKABLE double deckTilt(const QString& url) const;
    Q_INVOKABLE int deckDepth(int waiting) const;
    // {columns, columnWidth, leftInset}
    Q_INVOKABLE QVariantMap gridLayout(double width) const;
    // {x, y, angle} of the front card leaning towards the pending project's slot; undefined when
    // it does not lean.
    Q_INVOKABLE QVariant pendingLean(FrameStore* frames, TriageModel* model, bool reduceMotion) const;

    // A file inside a card: previewed, or shown in the file manager, alone.
    Q_INVOKABLE void previewFile(TriageModel* model, const QString& cardURL, const QString& fileURL) const;
    Q_INVOKABLE void revealFile(TriageModel* model, const QString& cardURL, const QString& fileURL) const;
};
