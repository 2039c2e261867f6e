/*
 * Turns card data into the texts shown to the user: titles, dates, sizes, summaries and shortened
 * names. The functions keep no state between calls; the current time, locale and font come in as
 * arguments. batchSummary builds on arrivalTime and byteCount, and relativeDateLasts follows the
 * minute steps of relativeDate so a caller knows when to ask again. elideMiddle measures real text
 * layouts to find how much of a name fits.
 */
#include "cards/CardText.h"

#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace cardText {

QString batchTitle(const FileItem& card)
{
    if (!card.isBatch)
        return card.displayName();
    const QList<FileItem> members = card.members();
    const QStringList domains = card.rankedDomains();
    const QString count = QString::number(members.size());
    // True when at least one member has no origin domain, which adds "and elsewhere" to titles
    // that name one or two domains.
    const bool elsewhere = std::any_of(
        members.cbegin(), members.cend(), [](const FileItem& member) { return !member.originDomain; });
    switch (domains.size()) {
    case 0:
        return count + QStringLiteral(" files that arrived together");
    case 1:
        return count + QStringLiteral(" files from ") + domains.first()
            + (elsewhere ? QStringLiteral(" and elsewhere") : QString());
    case 2:
        if (!elsewhere)
            return count + QStringLiteral(" files from ") + domains[0] + QStringLiteral(" and ") + domains[1];
        return count + QStringLiteral(" files from ") + domains[0] + QStringLiteral(", ") + domains[1]
            + QStringLiteral(" and elsewhere");
    // With three or more domains only the first is named and the rest are counted: four domains
    // end in "and 3 other sites". Files without a domain are not mentioned here.
    default:
        return count + QStringLiteral(" files from ") + domains.first() + QStringLiteral(" and ")
            + QString::number(domains.size() - 1) + QStringLiteral(" other sites");
    }
}

QString abbreviatedDate(const QDateTime& date, const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Removes the full weekday with the separators next to it, whether it leads or trails. "dddd,
    // MMMM d, yyyy" becomes "MMMM d, yyyy", and the next step shortens the month to "MMM".
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|\\s*[,.]?\\s*d{4}"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date.toLocalTime().date(), format.trimmed());
}

QString byteCount(qint64 bytes, const QLocale& locale)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (std::llabs(bytes) == 1)
        return locale.toString(bytes) + QStringLiteral(" byte");
    if (std::llabs(bytes) < 1000)
        return locale.toString(bytes) + QStringLiteral(" bytes");
    const struct
    {
        double size;
        int decimals;
        const char* name;
    } units[] = {{1e3, 0, "KB"}, {1e6, 1, "MB"}, {1e9, 2, "GB"}, {1e12, 2, "TB"}, {1e15, 2, "PB"}};
    for (const auto& unit : units) {
        const double factor = std::pow(10.0, unit.decimals);
        const double value = std::round(double(bytes) / unit.size * factor) / factor;
        // The value is rounded before this test, so 999,600 bytes, which would round to 1000 KB,
        // moves on and comes out as "1 MB". The last unit takes whatever is left, so the loop
        // always returns.
        if (std::abs(value) < 1000 || unit.size == 1e15) {
            QString text = locale.toString(value, 'f', unit.decimals);
            if (unit.decimals > 0) {
                const QString point = locale.decimalPoint();
                // Drops trailing zeros of the fraction, then a bare decimal point: "1.20" becomes
                // "1.2" and "3.00" becomes "3". Units without decimals skip this, so "100 KB"
                // keeps its zeros.
                while (text.endsWith(locale.zeroDigit()) && text.contains(point))
                    text.chop(1);
                if (text.endsWith(point))
                    text.chop(point.size());
            }
            return text + u' ' + QLatin1String(unit.name);
        }
    }
    return {};
}

QString relativeDate(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = date.secsTo(now);
    const bool past = seconds >= 0;
    const qint64 span = std::llabs(seconds);
    // A count of one uses the special word where the unit has one; minutes and hours pass null and
    // read "1 minute ago" or "in 1 hour".
    const auto phrase = [past](qint64 count, const char* unit, const char* last, const char* next) {
        if (count == 1 && last)
            return QString::fromLatin1(past ? last : next);
        const QString amount
            = QString::number(count) + u' ' + QLatin1String(unit) + (count == 1 ? QString() : QStringLiteral("s"));
        return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    };
    constexpr qint64 minute = 60;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    // Seconds are not counted: words that changed every second would keep the window drawing
    // for the first minute of every card.
    if (span < minute)
        return QStringLiteral("now");
    if (span < hour)
        return phrase(span / minute, "minute", nullptr, nullptr);
    if (span < day)
        return phrase(span / hour, "hour", nullptr, nullptr);
    // Counts are whole elapsed units rounded down, not calendar days: 36 hours ago is "yesterday",
    // and 10 days ago is "last week".
    if (span < 7 * day)
        return phrase(span / day, "day", "yesterday", "tomorrow");
    if (span < 30 * day)
        return phrase(span / (7 * day), "week", "last week", "next week");
    if (span < 365 * day)
        return phrase(span / (30 * day), "month", "last month", "next month");
    return phrase(span / (365 * day), "year", "last year", "next year");
}

std::chrono::milliseconds relativeDateLasts(const QDateTime& date, const QDateTime& now)
{
    constexpr qint64 second = 1000;
    constexpr qint64 minute = 60 * second;
    const qint64 span = date.msecsTo(now);
    // Words for a past date change as the span grows past the next whole minute; for a date ahead,
    // as it shrinks below the current one.
    const qint64 left = span >= 0 ? minute - span % minute : -span % minute + 1;
    // 90,500 ms past a date leaves 60,000 - 30,500 = 29,500 ms. For a date 90,500 ms ahead it is
    // 30,501 ms: the extra one carries the span below the full minute, where the words change.
    return std::chrono::milliseconds(std::clamp<qint64>(left, 1, minute));
}

QString arrivalTime(const QDateTime& date, const QLocale& locale)
{
    const QDateTime local = date.toLocalTime();
    // Twelve-hour locales get "3:05 PM", the others "15:05".
    const QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // Qt marks a twelve-hour format with AP in upper, lower or mixed case, hence the
    // case-insensitive search.
    const bool twelveHour = timeFormat.contains(QLatin1String("AP"), Qt::CaseInsensitive);
    return locale.toString(local, twelveHour ? QStringLiteral("ddd h:mm AP") : QStringLiteral("ddd HH:mm"));
}

QString batchSummary(const FileItem& batch, const QLocale& locale)
{
    QStringList parts;
    // Missing parts are left out along with their separator, so a batch with no domains, dates or
    // size gives an empty text.
    if (!batch.rankedDomains().isEmpty())
        parts.append(QStringLiteral("Arrived together"));
    if (const auto range = batch.dateRange())
        parts.append(arrivalTime(range->first, locale));
    if (const auto size = batch.totalSize())
        parts.append(byteCount(*size, locale));
    return parts.join(QStringLiteral(" · "));
}

QString namesList(const QStringList& names, const QLocale& locale)
{
    return locale.createSeparatedList(names);
}

QStringList fileNames(const QList<FileItem>& files)
{
    QStringList names;
    names.reserve(files.size());
    for (const FileItem& file : files)
        names.append(file.displayName());
    return names;
}

namespace {

// How many lines the text takes `width` wide, wrapped anywhere.
int lineCount(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Each line needs its width before the next is created, since the width decides where the
        // next one starts. createLine returns an invalid line once the text is used up.
        line.setLineWidth(width);
        ++count;
    }
    layout.endLayout();
    return count;
}

// The first and last `kept` characters in all, around an ellipsis; a surrogate pair is kept whole
// or left out whole.
QString cutMiddle(const QString& text, qsizetype kept)
{
    // An odd count gives the extra character to the start: 5 kept means 3 at the head and 2 at the
    // tail. The checks below may drop one from either side, so fewer than `kept` can remain.
    qsizetype head = (kept + 1) / 2;
    qsizetype tail = kept - head;
    if (head > 0 && head < text.size() && text[head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && text[text.size() - tail].isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

} // namespace

QString elideMiddle(const QString& text, const QFont& font, double width, int lines)
{
    // A pixel spare: the view lays text out with its own rounding.
    const double room = width - 1;
    // Without a line or any room there is nothing to measure against, so the text comes back
    // uncut, as it does when it already fits.
    if (text.isEmpty() || lines < 1 || room <= 0 || lineCount(text, font, room) <= lines)
        return text;
    // A binary search for the largest cut that fits, relying on longer cuts not taking fewer
    // lines. Zero is never measured, so in a very narrow space the result may be the ellipsis
    // alone.
    qsizetype low = 0; // kept characters known to fit
    qsizetype high = text.size() - 1; // at most this many may
    while (low < high) {
        // Rounded up so that `low` moves on when only two candidates remain; rounded down, the
        // loop would never end there.
        const qsizetype middle = (low + high + 1) / 2;
        if (lineCount(cutMiddle(text, middle), font, room) <= lines)
            low = middle;
        else
            high = middle - 1;
    }
    return cutMiddle(text, low);
}

} // namespace cardText
