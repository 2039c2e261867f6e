#pragma once

#include <QList>
#include <QString>

#include <optional>

// The thirteen kinds of file. The declaration order is the order every list of kinds follows.
enum class FileKind {
    image,
    design,
    vector,
    video,
    audio,
    document,
    presentation,
    spreadsheet,
    archive,
    font,
    code,
    folder,
    other,
};

namespace fileKind {

const QList<FileKind>& all();

QString rawValue(FileKind kind); // the stored form, "image" …
std::optional<FileKind> fromString(const QString& raw); // exact, case-sensitive
QString symbol(FileKind kind);
QString displayName(FileKind kind);

// The kind of the file or folder at `path`, decided from its name. Safe on any thread.
FileKind classify(const QString& path, bool isDirectory);

} // namespace fileKind

inline size_t qHash(FileKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}
