/*
 * Learns from earlier filings which project a file is likely to belong to, and suggests one for a
 * new file. Learning raises counts under the file's origin domain and the words of its name; a
 * suggestion adds up the matching counts into one score per project. Both sides split names with
 * the same function, so learnt words and looked-up words agree. The JSON functions store the two
 * tables and read them back entry by entry.
 */
#include "model/Hints.h"

#include "model/JsonWriter.h"
#include "model/StoredForm.h"

#include <QHash>
#include <QTextBoundaryFinder>

namespace {

const QSet<QString>& stopWords()
{
    static const QSet<QString> words {"img", "image", "final", "copy", "untitled", "screenshot", "screen",
        "shot", "file", "download", "export", "edit", "new", "draft", "the", "and", "for", "with", "from",
        "scaled", "min"};
    return words;
}

// The word being collected. Its length counts user-perceived characters, not UTF-16 units, and
// allNumbers stays true until a character that isn't a number joins.
struct Run
{
    QString text;
    int characters = 0;
    bool allNumbers = true;
};

void addCounts(QHash<QUuid, int>& scores, const QMap<QString, int>& counts, int weight)
{
    // Keys read from JSON may be any text. One that isn't a UUID earns no score but stays in the
    // table.
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (stored::isUuidText(it.key()))
            scores[stored::uuidFromText(it.key())] += weight * it.value();
    }
}

} // namespace

QSet<QString> Hints::nameTokens(const QString& fileName)
{
    // Only the last extension goes: "a.tar.gz" leaves "a.tar". A name whose only dot comes first,
    // such as ".profile", is kept whole.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = (dot > 0 ? fileName.left(dot) : fileName).toLower();

    QSet<QString> tokens;
    Run run;
    // Ends the current word and keeps it only if it has three or more characters, isn't all
    // numbers and isn't a stop word. "IMG_2024-Berlin final.jpg" gives just "berlin": "img" and
    // "final" are stop words and "2024" is all numbers.
    const auto finish = [&] {
        if (run.characters >= 3 && !run.allNumbers && !stopWords().contains(run.text))
            tokens.insert(run.text);
        run = Run {};
    };

    // Runs are made of user-perceived characters, so "é" written with a combining accent is one
    // character of a word rather than a separator.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stem);
    qsizetype start = 0;
    while (start < stem.size()) {
        qsizetype end = finder.toNextBoundary();
        // With no further boundary, the rest of the name is taken as the last character, so the
        // loop always moves on.
        if (end < 0)
            end = stem.size();
        const QStringView character = QStringView(stem).mid(start, end - start);
        char32_t codePoint = character.isEmpty() ? 0 : character[0].unicode();
        // The first code point decides for the whole character, and any combining marks follow it.
        // A surrogate pair is joined first, or letters beyond the 16-bit range would be taken for
        // separators.
        if (character.size() >= 2 && character[0].isHighSurrogate() && character[1].isLowSurrogate())
            codePoint = QChar::surrogateToUcs4(character[0], character[1]);
        if (QChar::isLetterOrNumber(codePoint)) {
            run.text += character;
            ++run.characters;
            run.allNumbers = run.allNumbers && QChar::isNumber(codePoint);
        } else {
            finish();
        }
        start = end;
    }
    // The last word has no separator after it to end it.
    finish();
    return tokens;
}

void Hints::learn(const FileItem& item, const QUuid& projectID)
{
    const QString key = stored::uuidText(projectID);
    if (item.originDomain)
        ++byDomain[*item.originDomain][key];
    // The tokens are a set, so a word that occurs twice in a name counts once for the file.
    for (const QString& token : nameTokens(item.name()))
        ++byToken[token][key];
}

std::optional<QUuid> Hints::suggestion(const FileItem& item, const QSet<QUuid>& allowed) const
{
    QHash<QUuid, int> scores;
    if (item.originDomain) {
        const auto found = byDomain.constFind(*item.originDomain);
        // A domain weighs three times as much as a word. Two filings from the domain and one
        // shared word seen once score 2 * 3 + 1 = 7.
        if (found != byDomain.constEnd())
            addCounts(scores, *found, 3);
    }
    for (const QString& token : nameTokens(item.name())) {
        const auto found = byToken.constFind(token);
        if (found != byToken.constEnd())
            addCounts(scores, *found, 1);
    }

    std::optional<QUuid> best;
    int bestScore = 0;
    for (auto it = scores.constBegin(); it != scores.constEnd(); ++it) {
        // Projects outside the allowed set are passed over however high they score.
        if (allowed.contains(it.key()) && it.value() > bestScore) {
            best = it.key();
            bestScore = it.value();
        }
    }
    // One earlier filing from the same domain scores 3 and is enough. A single word seen once
    // scores 1 and is not; two such words are.
    if (bestScore < 2)
        return std::nullopt;
    return best;
}

namespace {

void toJson(JsonWriter& out, const Hints::Counts& counts)
{
    // QMap iterates in key order, so the keys come out sorted.
    out.beginObject();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        out.key(it.key());
        out.beginObject();
        for (auto count = it->constBegin(); count != it->constEnd(); ++count)
            out.member(count.key(), count.value());
        out.endObject();
    }
    out.endObject();
}

Hints::Counts countsFromJson(const QJsonValue& value, int& leftOut)
{
    // A failure inside the lambda costs the whole entry: one bad count drops all the counts of
    // that domain or word, while the other entries are still read.
    return stored::entriesFromJson<QMap<QString, int>>(
        value,
        [](const QJsonValue& entry) {
            QMap<QString, int> inner;
            const QJsonObject counts = stored::toObject(entry, QLatin1StringView("hints"));
            for (auto count = counts.constBegin(); count != counts.constEnd(); ++count) {
                const qint64 number = stored::toInteger(count.value(), QLatin1StringView("hints"));
                // Checked while still 64 bits wide, because the cast below would silently change a
                // larger number.
                if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
                    throw DecodeError(QStringLiteral("A hint count is out of range."));
                inner.insert(count.key(), int(number));
            }
            return inner;
        },
        leftOut);
}

} // namespace

void toJson(JsonWriter& out, const Hints& hints)
{
    out.beginObject();
    out.key(u"byDomain");
    toJson(out, hints.byDomain);
    out.key(u"byToken");
    toJson(out, hints.byToken);
    out.endObject();
}

Hints hintsFromJson(const QJsonValue& value, int& leftOut)
{
    const QJsonObject object = stored::toObject(value, QLatin1StringView("hints"));
    Hints hints;
    hints.byDomain = countsFromJson(object.value(QLatin1StringView("byDomain")), leftOut);
    hints.byToken = countsFromJson(object.value(QLatin1StringView("byToken")), leftOut);
    return hints;
}
