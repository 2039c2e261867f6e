#pragma once

#include "model/Hints.h"
#include "model/Project.h"
#include "model/Source.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>

#include <optional>

// Everything the state file holds.
struct AppState
{
    QList<Project> projects;
    QList<Source> sources = Source::defaults();
    Hints hints;
    QMap<QString, QString> driveDestinations;
    std::optional<QMap<QString, QDateTime>> lastSeen;
    std::optional<bool> onboarded;
    std::optional<qint64> batchesHandled;

    friend bool operator==(const AppState&, const AppState&) = default;

    // Writes "state.json" atomically; a failure prints the one console line and changes nothing.
    void save() const;

    // Reads "state.json". A missing file gives the defaults; a file that cannot be read or decoded
    // (not a regular file, larger than largestFile, not valid) is first moved aside to
    // "state.json.unreadable-<UTC time>" so it is never silently lost.
    static AppState load();

    // Far above any state a person makes (a thousand projects take some 300 KB, ten thousand
    // learnt words about 1 MB), yet small enough to read at launch without a long wait: a 50 MB
    // file of 200,000 projects takes seconds just to parse, and is set aside instead.
    static constexpr qint64 largestFile = 16 * 1024 * 1024;

    static QString filePath();
};

// The program's home folder: $VARNHOLT_HOME taken literally, else $XDG_DATA_HOME/Varnholt.
QString homeFolder();

AppState appStateFromJson(const QJsonValue& value); // throws DecodeError
QByteArray encodeState(const AppState& state);
