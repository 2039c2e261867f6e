#pragma once

#include "model/FileItem.h"
#include "model/FileKind.h"

#include <QList>
#include <QString>

#include <optional>

// The family of a file whose name carries a version suffix ("poster_v2") or a camera counter
// ("IMG_1234"), with its kind and origin domain: files of one family may travel together.
struct SimilarNameKey
{
    enum class Family {
        version, // `name`: the name part before the suffix
        camera, // `name`: the camera prefix, ":" and the counter without its last two digits
    };

    Family family = Family::version;
    QString name;
    FileKind kind = FileKind::other;
    std::optional<QString> domain; // lowercased

    friend bool operator==(const SimilarNameKey&, const SimilarNameKey&) = default;
};

size_t qHash(const SimilarNameKey& key, size_t seed = 0) noexcept;

namespace SourceScanner {

// Related files added at most this far apart travel together.
inline constexpr qint64 relatedWindowSeconds = 900;

// Joins related files into group cards: first files sharing a stem (an archive and the folder it
// was unpacked to; one name in several formats added close together), then families of versions
// or camera shots added within one window. Cards marked as duplicates stay single.
QList<FileItem> groupRelated(const QList<FileItem>& items);
// The second of those passes alone.
QList<FileItem> groupFamilies(const QList<FileItem>& items);

// The lowercased name without its extension ("x.tar.gz" gives "x"); a folder's whole name.
QString stemKey(const FileItem& card);
std::optional<SimilarNameKey> similarNameKey(const FileItem& card);

} // namespace SourceScanner
