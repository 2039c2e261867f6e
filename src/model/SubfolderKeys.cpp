/*
 * Picks one-letter keys and likely file kinds for subfolders from their names. rolesFromSubfolders
 * lists and sorts the names, then hands them one at a time to roleForFolder, which adds each
 * chosen key to a set shared by the whole run. The sort order therefore settles contested letters:
 * the name that sorts first chooses first.
 */
#include "model/SubfolderKeys.h"

#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/NameOrder.h"
#include "platform/NativePath.h"

#include <sys/stat.h>

#include <algorithm>

namespace subfolderKeys {

namespace {

// Returns the lower-cased letters in reading order, repeats included, and skips digits, spaces and
// punctuation: "B-Roll 2" gives b, r, o, l, l.
QStringList lettersOf(const QString& text)
{
    QStringList letters;
    const QString lower = text.toLower();
    for (qsizetype i = 0; i < lower.size(); ++i) {
        char32_t codePoint = lower[i].unicode();
        qsizetype length = 1;
        // A letter outside the basic plane takes two UTF-16 units, which must be joined before
        // isLetter can judge it. An unpaired surrogate is tested alone and is not a letter.
        if (lower[i].isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
            length = 2;
        }
        if (QChar::isLetter(codePoint))
            letters.append(lower.mid(i, length));
        // The loop adds one itself, so this adds only the second unit of a pair.
        i += length - 1;
    }
    return letters;
}

} // namespace

QStringList alphabetLetters()
{
    QStringList letters;
    for (const char* letter = alphabet; *letter; ++letter)
        letters.append(QString(QLatin1Char(*letter)));
    return letters;
}

std::optional<QString> firstFreeKey(const QStringList& candidates, const QSet<QString>& used)
{
    for (const QString& candidate : candidates) {
        if (!used.contains(candidate))
            return candidate;
    }
    return std::nullopt;
}

Role newRole(const QList<Role>& existing)
{
    QSet<QString> used;
    for (const Role& role : existing)
        used.insert(role.key);
    // Once all 24 fallback letters are taken, the role starts with an empty key.
    return {QUuid::createUuid(), firstFreeKey(alphabetLetters(), used).value_or(QString()), {}, {}};
}

Role roleForFolder(const QString& name, QSet<QString>& used)
{
    // The name's own letters come first, then the fallback alphabet, then an empty key. After
    // "Footage" has taken f, "Final" gets i.
    QString key = firstFreeKey(lettersOf(name), used)
                      .value_or(firstFreeKey(alphabetLetters(), used).value_or(QString()));
    used.insert(key);
    return {QUuid::createUuid(), key, name, kindsForFolder(name)};
}

QSet<FileKind> kindsForFolder(const QString& name)
{
    using K = FileKind;
    // The first row with a matching word wins, so the row order is part of the rule: "Client
    // Audio" gets audio, because that row stands before the one with "client". Words match
    // anywhere in the lower-cased name and must be lower-case here.
    static const struct
    {
        QStringList words;
        QSet<FileKind> kinds;
    } rows[] = {
        {{"link", "image", "img", "photo", "graphic", "asset"}, {K::image, K::vector, K::design}},
        {{"render", "output", "export"}, {K::video}},
        {{"footage", "video", "clip", "b-roll", "broll"}, {K::video}},
        {{"audio", "music", "sound", "sfx", "vo"}, {K::audio}},
        {{"deliver", "final", "client", "doc", "pdf"}, {K::document, K::presentation, K::spreadsheet}},
        {{"font", "type"}, {K::font}},
        {{"ref", "mood", "inspo"}, {K::image}},
    };
    const QString lower = name.toLower();
    for (const auto& row : rows) {
        for (const QString& word : row.words) {
            if (lower.contains(word))
                return row.kinds;
        }
    }
    return {};
}

QString cleanKey(const QString& text)
{
    const QStringList letters = lettersOf(text);
    // Taking the last letter lets a newly typed one replace the old: "a" followed by "B" reads
    // "aB" and becomes "b".
    return letters.isEmpty() ? QString() : letters.last();
}

bool isOneLetter(const QString& key)
{
    // Counting code points rather than UTF-16 units lets a letter stored as a surrogate pair pass
    // as one.
    const QList<uint> codePoints = key.toUcs4();
    return codePoints.size() == 1 && QChar::isLetter(char32_t(codePoints.first()));
}

std::optional<QList<Role>> rolesFromSubfolders(const QString& folder)
{
    // Hidden entries are left out; links to folders are not folders of the project. Names keep
    // their bytes, so a subfolder whose name is not UTF-8 is still the one filed into.
    QStringList names;
    QList<QByteArray> entries;
    try {
        entries = folderEntryNames(nativePath(folder));
    } catch (const Failure&) {
        return std::nullopt;
    }
    for (const QByteArray& entry : std::as_const(entries)) {
        const QString name = pathFromNative(entry);
        const auto attributes = itemAttributes(folder + u'/' + name);
        if (!entry.startsWith('.') && attributes && S_ISDIR(attributes->st_mode))
            names.append(name);
    }
    // This comes before the empty check, so a folder holding only "_conflicts" gives nullopt
    // rather than an empty list.
    names.removeAll(QStringLiteral("_conflicts"));
    if (names.isEmpty())
        return std::nullopt;

    const QCollator collator = fileManagerCollator();
    std::stable_sort(names.begin(), names.end(),
        [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });

    QSet<QString> used;
    QList<Role> roles;
    for (const QString& name : names)
        roles.append(roleForFolder(name, used));
    return roles;
}

} // namespace subfolderKeys
