#pragma once

#include "model/Project.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// How subfolders get their one-letter keys and the kinds they are suggested for when the user
// does not type them.
namespace subfolderKeys {

// The fallback keys: a to z without g and s.
inline constexpr char alphabet[] = "abcdefhijklmnopqrtuvwxyz";
QStringList alphabetLetters();

std::optional<QString> firstFreeKey(const QStringList& candidates, const QSet<QString>& used);

// The role "Add Subfolder" appends: the first free alphabet key, no folder, no kinds.
Role newRole(const QList<Role>& existing);

// A role for an existing folder: a key from the folder's own letters, kinds guessed from its
// name. The chosen key (even an empty one) joins `used`.
Role roleForFolder(const QString& name, QSet<QString>& used);
QSet<FileKind> kindsForFolder(const QString& name);

// What a key field keeps of its text: the last letter, lower-cased.
QString cleanKey(const QString& text);
// Whether the key is one letter (of any script), as a key must be when it is not empty.
bool isOneLetter(const QString& key);

// One role per existing subfolder of `folder` (hidden ones and "_conflicts" left out), sorted
// by name as a file manager sorts; none when there is no such subfolder or it can't be listed.
std::optional<QList<Role>> rolesFromSubfolders(const QString& folder);

} // namespace subfolderKeys
