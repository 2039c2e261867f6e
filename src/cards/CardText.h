#pragma once

#include "model/FileItem.h"

#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <chrono>

// The texts cards show: captions, sizes, dates and lists of names.
namespace cardText {

// The caption of a card: a file's name, or what a batch is and where its files came from.
QString batchTitle(const FileItem& card);

// A byte count as file sizes are shown: "Zero KB", "1 byte", "12 KB", "1.2 MB", "1.23 GB".
QString byteCount(qint64 bytes, const QLocale& locale = QLocale());

// How long ago (or how far ahead) a date is, in words: "now" within a minute, "5 minutes ago",
// "yesterday", …
QString relativeDate(const QDateTime& date, const QDateTime& now);
// How long relativeDate's words for the date may stay as they are: until the next minute turns,
// and never longer than a minute.
std::chrono::milliseconds relativeDateLasts(const QDateTime& date, const QDateTime& now);

// A date with its day, abbreviated month and year, in the order and with the separators of the
// locale: "Dec 16, 2026", "16. Dez. 2026".
QString abbreviatedDate(const QDateTime& date, const QLocale& locale = QLocale());

// A batch's first arrival: the short weekday and the time, "Tue 3:05 PM".
QString arrivalTime(const QDateTime& date, const QLocale& locale = QLocale());

// "Arrived together", the first arrival and the total size, those present, joined by " · ".
QString batchSummary(const FileItem& batch, const QLocale& locale = QLocale());

// Names joined as one list: "a, b, and c".
QString namesList(const QStringList& names, const QLocale& locale = QLocale());

// The file names of cards (their last path components), in order.
QStringList fileNames(const QList<FileItem>& files);

// The text as it fits in `lines` lines `width` wide, wrapped anywhere: whole when it fits, else
// with its middle cut out for an ellipsis, keeping as much of its start and end as fits.
QString elideMiddle(const QString& text, const QFont& font, double width, int lines);

} // namespace cardText
