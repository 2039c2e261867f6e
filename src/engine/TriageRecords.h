#pragma once

#include "engine/SittingSummary.h"
#include "model/FileItem.h"
#include "model/FileKind.h"
#include "model/MoveRecord.h"
#include "model/Project.h"
#include "model/ProjectLocation.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A place on screen a card flies from or to. Equal when the case and its payload are equal.
struct FlightAnchor
{
    enum class Kind {
        cell, // the grid cell of the card with `url`
        slot, // the slot of the project `projectID`
        fan, // the fan of recent cards above that project's slot
        deck, // the deck's front card
        trash,
    };

    Kind kind = Kind::deck;
    QString url;
    QUuid projectID;

    friend bool operator==(const FlightAnchor&, const FlightAnchor&) = default;

    static FlightAnchor cell(const QString& url) { return {Kind::cell, url, {}}; }
    static FlightAnchor slot(const QUuid& projectID) { return {Kind::slot, {}, projectID}; }
    static FlightAnchor fan(const QUuid& projectID) { return {Kind::fan, {}, projectID}; }
    static FlightAnchor deck() { return {Kind::deck, {}, {}}; }
    static FlightAnchor trash() { return {Kind::trash, {}, {}}; }

    // The text views look anchors up by: "cell:<path>", "slot:<UUID>", "fan:<UUID>", "deck", "trash".
    QString key() const;
};

size_t qHash(const FlightAnchor& anchor, size_t seed = 0) noexcept;

// A duplicate merging into the copy that stays.
struct Merge
{
    QString original; // the copy that stays
    FileKind kind = FileKind::other; // of the duplicate
    QString stamp; // "Same file" or "Already there"
    std::optional<FlightAnchor> from; // where the copy that stays is shown, if anywhere

    friend bool operator==(const Merge&, const Merge&) = default;
};

size_t qHash(const Merge& merge, size_t seed = 0) noexcept;

// One card animation, from `card` to `target` (or back, for a return).
struct Flight
{
    QUuid id;
    FileItem item;
    FlightAnchor card;
    FlightAnchor target;
    bool isReturn = false;
    double delay = 0; // seconds before take-off
    std::optional<QRectF> dragFrame; // where a dragged card was let go
    std::optional<FlightAnchor> countsAt; // where the landing counts, when not at `target`
    bool startsLeaning = false;
    std::optional<Merge> merge;

    friend bool operator==(const Flight&, const Flight&) = default;
};

// A short message beside a symbol. Every toast is a new one, even with the same text.
struct Toast
{
    Q_GADGET
    QML_VALUE_TYPE(toast)
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    Q_PROPERTY(bool isProblem MEMBER isProblem CONSTANT)

public:
    QUuid id;
    QString text;
    QString symbol;
    bool isProblem = false;

    friend bool operator==(const Toast&, const Toast&) = default;

    static Toast make(const QString& text, const QString& symbol, bool isProblem);
    QString idText() const;
};

// A name clash waiting for the user's choice.
struct ConflictPrompt
{
    QUuid id;
    FileItem item; // the incoming file
    QString existing; // the different item of the same name at the destination
    Project project;
    Role role;

    friend bool operator==(const ConflictPrompt&, const ConflictPrompt&) = default;
};

enum class ConflictChoice {
    skip,
    replace,
    conflictsFolder,
};

// Which files landed where. A landing taken back before the card arrived is remembered in
// `cancelled`, so the counts come out the same whichever happens first.
struct LandingTally
{
    QHash<FlightAnchor, int> counts;
    QHash<QString, FlightAnchor> landed;
    QSet<QString> cancelled;

    friend bool operator==(const LandingTally&, const LandingTally&) = default;

    // Counts the files at the anchor, except those whose landing was taken back already; returns
    // how many were counted.
    int record(const QList<QString>& urls, const FlightAnchor& anchor);
    void takeBack(const QList<QString>& urls);
};

// One step of the undo stack.
struct HistoryEntry
{
    MoveRecord record; // a skip has no steps and never reaches the moves log
    FileItem item; // the card as the action took it
    FlightAnchor target; // slot, trash, or the deck for a skip
    bool recoveryOnly = false; // only the steps of a half-done operation, no finished action
    bool isSkip = false;
    QMap<QString, int> roleCounts; // files per subfolder label
    std::optional<Merge> merge;
    QList<VolumeInfo> volumes; // drives undo takes files from or puts them back onto: mounted where they were

    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;

    SittingSummary::Entry summaryEntry() const;
};
