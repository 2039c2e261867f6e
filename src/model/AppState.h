#pragma once

#include "model/FolderRules.h"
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

    // Writes "state.json" whole or not at all (see replaceFile), creating the home folder first.
    // A failure prints the one console line, leaves the file as it was and gives its description.
    std::optional<QString> save() const;

    // Reads "state.json", each record on its own. A missing file gives the defaults. A record
    // that can't be decoded is left out; a file that can't be read or decoded at all (not a
    // regular file, larger than largestFile, not a JSON object) gives the defaults. Either way the
    // file as it was is first kept beside it as "state.json.unreadable-<UTC time>", never replacing
    // an earlier one, and `notice` receives what the person should be told about it.
    static AppState load(std::optional<QString>* notice = nullptr);

    // Far above any state a person makes (a thousand projects take some 300 KB, ten thousand
    // learnt words about 1 MB), yet small enough to read at launch without a long wait: a 50 MB
    // file of 200,000 projects takes seconds just to parse, and is set aside instead.
    static constexpr qint64 largestFile = 16 * 1024 * 1024;
    // The longest name (of a project or a folder to sort) and path read from the file: far above
    // what a person gives, while a name of megabytes would hold up every view that lays it out.
    static constexpr qsizetype longestName = 1000;
    static constexpr qsizetype longestPath = 4096;

    static QString filePath();
};

// The program's home folder: $VARNHOLT_HOME taken literally, else $XDG_DATA_HOME/Varnholt.
QString homeFolder();

// What decoding a state file left out because it couldn't be read.
struct LeftOut
{
    int projects = 0;
    int sources = 0;
    int subfolders = 0; // of projects that were read
    int others = 0; // learnt hints, offload destinations, seen dates, markers
    bool projectList = false; // "projects" is missing or no list: none could be read
    bool sourceList = false; // the same for "sources": the defaults stand in

    bool any() const
    {
        return projects > 0 || sources > 0 || subfolders > 0 || others > 0 || projectList || sourceList;
    }
    // "2 projects and some other settings", for a sentence.
    QString description() const;
};

// Decodes each record on its own, leaving out and counting what can't be decoded or breaks a rule:
// a project or folder to sort in a place the folder rules refuse, one with an id read before, a
// name or path beyond the bounds, a subfolder that leaves its project or whose key is not one
// letter or repeats one. Values with a safe meaning are mended instead: a colour out of the
// palette, a negative batch count, an empty project name. Throws DecodeError only when the value
// is no object.
AppState appStateFromJson(
    const QJsonValue& value, LeftOut& leftOut, const FolderPlaces& places = FolderPlaces::current());
QByteArray encodeState(const AppState& state);
