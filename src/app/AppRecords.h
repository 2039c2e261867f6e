#pragma once

#include "model/Project.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// What the main window shows: one source, or the offload page.
struct SidebarItem
{
    enum class Kind { source, offload };

    Kind kind = Kind::source;
    QUuid sourceID; // only for a source

    static SidebarItem source(const QUuid& id) { return {Kind::source, id}; }
    static SidebarItem offload() { return {Kind::offload, {}}; }

    friend bool operator==(const SidebarItem& a, const SidebarItem& b)
    {
        return a.kind == b.kind && (a.kind == Kind::offload || a.sourceID == b.sourceID);
    }
};

// A project open in the editor sheet.
struct ProjectDraft
{
    Project project;
    bool isNew = false;

    friend bool operator==(const ProjectDraft&, const ProjectDraft&) = default;
};

// A suggested destination for a card.
struct Suggestion
{
    Project project;
    Role role;

    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

// The banner after a folder drop or its undo. A new notice is a new banner, even with the same text.
struct ProjectNotice
{
    QUuid id;
    QString text;
    QString symbol;
    bool isProblem = false;
    std::optional<QUuid> projectID; // the project "Edit" opens
    std::optional<QUuid> creationID; // the drop "Undo" reverses

    friend bool operator==(const ProjectNotice&, const ProjectNotice&) = default;
};

// What one folder drop made, for its undo.
struct ProjectCreation
{
    QUuid id;
    QList<QUuid> projectIDs;
    QStringList createdFolders; // folders that saving the projects created, in the order noted

    friend bool operator==(const ProjectCreation&, const ProjectCreation&) = default;
};
