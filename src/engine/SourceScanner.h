#pragma once

#include "engine/Batching.h"
#include "engine/Duplicates.h"
#include "engine/Grouping.h"
#include "model/FileItem.h"
#include "platform/FolderListing.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Turns the contents of a source folder into the cards of its deck.
namespace SourceScanner {

struct ScanResult
{
    QList<FileItem> items; // in display order
    // The duplicate stage met copies whose contents have not been compared yet (never after a
    // scan with `compareContents`).
    bool needsContentPass = false;

    friend bool operator==(const ScanResult&, const ScanResult&) = default;
};

// Lists `folder` (not descending, hidden names left out), makes one card per entry that is no
// partial download or partial copy, sorts them newest first, marks duplicates, groups related
// files when `groupRelatedFiles` is on and batches arrivals. Partial copies of ours that nobody
// is writing any more (left by a process that died) are removed on the way. Apart from that and
// the process-wide duplicate verdicts, a function of the folder and its arguments; blocking, safe
// on any thread. Throws SystemError when the folder cannot be listed.
ScanResult scan(const QString& folder, bool groupRelatedFiles, Batching batching, bool compareContents);
// The listing that `scan` makes its cards from, stale partial copies removed on the way.
QList<FolderEntry> list(const QString& folder);
// The same from a listing already made. Reads only the files of copy-names, to compare them.
ScanResult cards(
    const QList<FolderEntry>& entries, bool groupRelatedFiles, Batching batching, bool compareContents);

// A folder's listing kept up to date entry by entry, so that a change to a few names costs a look
// at those names only.
class Listing
{
public:
    Listing() = default;
    explicit Listing(const QList<FolderEntry>& entries);

    // Puts `entry` in place of what is listed at `path`; none removes it. Whether anything changed.
    bool update(const QString& path, const std::optional<FolderEntry>& entry);
    // In the order first listed, newcomers last.
    QList<FolderEntry> entries() const;
    qsizetype size() const { return m_index.size(); }

private:
    QList<std::optional<FolderEntry>> m_slots;
    QHash<QString, qsizetype> m_index; // path → slot
};

// The suffix of the program's own partial copies.
inline constexpr QStringView partialCopySuffix = u".varnholt-partial";

// The card of one listed entry, or none when its name is skipped.
std::optional<FileItem> makeItem(const FolderEntry& entry);

// The domain a downloaded file came from: the host its extended attributes record, without a
// leading "www." (letter case kept); none when they record no host.
std::optional<QString> originDomain(const QString& path);

// Newest first by added date, undated last; equal dates keep their order.
void sortNewestFirst(QList<FileItem>& items);

} // namespace SourceScanner
