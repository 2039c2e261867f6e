/*
 * Finds copies by name first and by content second. `markDuplicates` strips a copy suffix from
 * each card's name, looks the rest up among the names of the list, and has contents compared only
 * when the known sizes agree. Verdicts go into one cache for the process, guarded by a mutex, so a
 * pass that may not read files can use what an earlier one found.
 */
#include "engine/Duplicates.h"

#include "engine/ScanSupport.h"
#include "model/ItemComparison.h"
#include "platform/Failure.h"
#include "platform/NativePath.h"

#include <QHash>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>

namespace SourceScanner {

namespace {

// Seconds from the Unix epoch to 2001-01-01 00:00 UTC.
constexpr qint64 referenceEpoch = 978307200;

// What a content verdict about a file holds for.
struct Stamp
{
    bool isRegularFile = false;
    double modified = 0;
    qint64 size = 0;
    quint64 inode = 0;
};

// Symbolic links aren't followed, so a link is no regular file here and is never matched. When the
// call fails, the default stamp comes back, with `isRegularFile` false and a time of 0.
Stamp stampOf(const QString& path)
{
    struct statx status = {};
    if (::statx(AT_FDCWD, nativePath(path).constData(), AT_SYMLINK_NOFOLLOW,
            STATX_TYPE | STATX_MTIME | STATX_SIZE | STATX_INO, &status)
        != 0)
        return {};
    Stamp stamp;
    stamp.isRegularFile = S_ISREG(status.stx_mode);
    // The mask tells which fields the file system filled in; without a modification time, the
    // stamp keeps 0.
    if (status.stx_mask & STATX_MTIME)
        stamp.modified = double(status.stx_mtime.tv_sec - referenceEpoch) + status.stx_mtime.tv_nsec / 1e9;
    stamp.size = qint64(status.stx_size);
    stamp.inode = status.stx_ino;
    return stamp;
}

QString keyPart(const QString& path, const Stamp& stamp)
{
    // The shortest form that reads back to the same double, so two different times never share a
    // key.
    return path + u'|' + QString::number(stamp.modified, 'g', QLocale::FloatingPointShortest) + u'|'
        + QString::number(stamp.size) + u'|' + QString::number(stamp.inode);
}

class ComparisonCache
{
public:
    // None means the pair hasn't been compared yet, which differs from a stored false.
    std::optional<bool> verdict(const QString& key)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_verdicts.constFind(key);
        return found == m_verdicts.constEnd() ? std::nullopt : std::optional(*found);
    }

    void store(const QString& key, bool verdict)
    {
        const std::lock_guard lock(m_mutex);
        m_verdicts.insert(key, verdict);
    }

private:
    std::mutex m_mutex;
    QHash<QString, bool> m_verdicts;
};

ComparisonCache& comparisonCache()
{
    static ComparisonCache cache;
    return cache;
}

// Whether two files of one size hold the same bytes, from an earlier verdict or, with `compare`,
// by reading them; none when it isn't known and `compare` is off. Only regular files are compared:
// reading a pipe or a device could block forever.
std::optional<bool> contentsMatch(const QString& copy, const QString& original, bool compare)
{
    // Stamps are taken before any reading, so a verdict is stored under the state from before it,
    // and a file whose stamp changes meanwhile is looked up under a new key.
    const Stamp copyStamp = stampOf(copy);
    const Stamp originalStamp = stampOf(original);
    if (!copyStamp.isRegularFile || !originalStamp.isRegularFile || copyStamp.size != originalStamp.size
        || copyStamp.size > largestComparedSize)
        return false;
    const QString key = keyPart(copy, copyStamp) + u'|' + keyPart(original, originalStamp);
    std::optional<bool> verdict = comparisonCache().verdict(key);
    if (verdict || !compare)
        return verdict;
    try {
        verdict = filesMatch(copy, original);
    } catch (const Failure&) {
        // A file that can't be read counts as different. That is cached as well, so the pair isn't
        // tried again until a stamp changes.
        verdict = false;
    }
    comparisonCache().store(key, *verdict);
    return verdict;
}

// The three copy suffixes, each matched against a whole stem; each gives the stem of the original.
std::optional<QStringView> numberedCopyStem(QStringView stem) // "name (12)"
{
    if (!stem.endsWith(u')'))
        return std::nullopt;
    // For "name (12)", `position` starts at 8, the closing bracket, and walks back to 6, the first
    // digit. Characters 5 and 4 must then be the bracket and the space, and the left 4 characters,
    // "name", remain.
    qsizetype position = stem.size() - 1;
    while (position > 0 && stem[position - 1].isDigit())
        --position;
    if (position == stem.size() - 1 || position < 2 || stem[position - 1] != u'('
        || stem[position - 2] != u' ')
        return std::nullopt;
    const QStringView original = stem.left(position - 2);
    return original.isEmpty() ? std::nullopt : std::optional(original);
}

std::optional<QStringView> wordCopyStem(QStringView stem) // "name copy", "name copy 2"
{
    qsizetype end = stem.size();
    while (end > 0 && stem[end - 1].isDigit())
        --end;
    // For "name copy 2", dropping the digit and its space leaves "name copy", and chopping 5
    // characters gives "name". "name copy2" is turned down, as its digit follows no space.
    if (end < stem.size()) {
        if (end == 0 || stem[end - 1] != u' ')
            return std::nullopt;
        --end;
    }
    const QStringView rest = stem.left(end);
    // A size of 5 means the stem is just the suffix, with no original name before it.
    if (!rest.endsWith(u" copy") || rest.size() == 5)
        return std::nullopt;
    return rest.chopped(5);
}

std::optional<QStringView> hyphenDigitStem(QStringView stem) // "name-1"
{
    // Takes one digit only: in "name-12" the character before the last is "1", not a hyphen, so it
    // is no copy-name.
    if (stem.size() < 3 || !stem.back().isDigit() || stem[stem.size() - 2] != u'-')
        return std::nullopt;
    return stem.chopped(2);
}

std::optional<QString> baseNameOf(QStringView name)
{
    const QStringView extension = pathExtension(name);
    const QStringView stem = deletingPathExtension(name);
    std::optional<QStringView> original = numberedCopyStem(stem);
    if (!original)
        original = wordCopyStem(stem);
    if (!original)
        original = hyphenDigitStem(stem);
    // The suffix sits before the extension, so that is put back afterwards: "x (2).pdf" becomes
    // "x" and then "x.pdf".
    if (!original)
        return std::nullopt;
    QString base = original->toString();
    if (!extension.isEmpty()) {
        base += u'.';
        base += extension;
    }
    return base;
}

} // namespace

std::optional<QString> duplicateBaseName(const QString& name)
{
    return baseNameOf(name);
}

double modificationTime(const QString& path)
{
    return stampOf(path).modified;
}

bool isStillCopyOf(const QString& copy, const QString& original)
{
    return contentsMatch(copy, original, true).value_or(false);
}

bool markDuplicates(QList<FileItem>& items, bool compareContents)
{
    // The table's keys are views into the cards' paths, which marking leaves untouched.
    items.detach();
    QHash<QStringView, qsizetype> byName;
    byName.reserve(items.size());
    for (qsizetype index = items.size() - 1; index >= 0; --index)
        byName.insert(nameOf(items[index].url), index); // the first card of a name wins
    bool needsContentPass = false;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const FileItem& copy = std::as_const(items)[index];
        if (copy.isDirectory)
            continue;
        const std::optional<QString> baseName = baseNameOf(nameOf(copy.url));
        if (!baseName)
            continue;
        // The base name is shorter than the copy's own name, so a card can't find itself here.
        const auto found = byName.constFind(QStringView(*baseName));
        if (found == byName.constEnd())
            continue;
        const FileItem& original = std::as_const(items)[*found];
        // Sizes the cards already carry rule out most pairs without touching the disk; an unknown
        // size rules a pair out too.
        if (original.isDirectory || !copy.size || !original.size || *copy.size != *original.size
            || *copy.size > largestComparedSize)
            continue;

        const std::optional<bool> verdict = contentsMatch(copy.url, original.url, compareContents);
        // Happens only without `compareContents`, when the pair has no verdict yet.
        if (!verdict)
            needsContentPass = true;
        else if (*verdict)
            items[index].duplicateOf = original.url;
    }
    return needsContentPass;
}

} // namespace SourceScanner
