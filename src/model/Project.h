#pragma once

#include "model/FileKind.h"
#include "model/Source.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// A subfolder of a project, reached by a one-letter key and suggested for some kinds of file.
struct Role
{
    QUuid id;
    QString key; // one lower-case letter, or empty (then reached only by kind)
    QString folder; // relative to the project folder; may be nested; empty = the folder itself
    QSet<FileKind> accepts;

    friend bool operator==(const Role&, const Role&) = default;

    // Stands for the project folder itself in a project without subfolders.
    static const Role& topLevel();
    static QString labelForFolder(const QString& folder);
    // The folder as a relative path without empty pieces, as the project editor saves it: a
    // leading "/" or "//" adds nothing. ("../x" stays as written; filing refuses it.)
    static QString normalizedFolder(const QString& folder);
    static QList<Role> freshCopies(const QList<Role>& roles);
};

// Where an offloaded project went.
struct OffloadNote
{
    QString volumeName;
    std::optional<QString> volumeUUID;
    QString path;
    QDateTime date;

    friend bool operator==(const OffloadNote&, const OffloadNote&) = default;
};

// The external volume a project folder lives on, found by UUID rather than mount point.
struct ProjectDrive
{
    QString uuid;
    QString name;
    QString path; // relative to the volume root, no leading "/"; empty for the root itself

    friend bool operator==(const ProjectDrive&, const ProjectDrive&) = default;
};

// A filing destination.
struct Project
{
    static constexpr int colorCount = 8; // colours in the design palette

    QUuid id;
    QString name;
    QString rootPath;
    int colorIndex = 0;
    QList<Role> roles;
    bool isPinned = true;
    std::optional<OffloadNote> offloaded;
    std::optional<ProjectDrive> drive;

    friend bool operator==(const Project&, const Project&) = default;

    QString urlForRole(const Role& role) const;
    Role roleForKind(FileKind kind) const; // never empty: the first subfolder or the top level
    std::optional<Role> roleForKey(const QString& key) const;
    QString labelForRole(const Role& role, const QString& separator) const;
    bool filesIntoSource(const QList<Source>& sources) const;
};

// A built-in set of subfolders; never stored.
struct ProjectTemplate
{
    QString id;
    QString name;
    QList<Role> roles;

    static const QList<ProjectTemplate>& all();
};

class JsonWriter;
void toJson(JsonWriter& out, const Role& role);
void toJson(JsonWriter& out, const OffloadNote& note);
void toJson(JsonWriter& out, const ProjectDrive& drive);
void toJson(JsonWriter& out, const Project& project);
Role roleFromJson(const QJsonValue& value); // throws DecodeError
OffloadNote offloadNoteFromJson(const QJsonValue& value); // throws DecodeError
ProjectDrive projectDriveFromJson(const QJsonValue& value); // throws DecodeError
Project projectFromJson(const QJsonValue& value); // throws DecodeError
