#pragma once

#include "model/FileItem.h"

#include <QList>
#include <QString>

#include <optional>

// How arrivals are folded into batch cards: all together ("sitting"), per origin domain
// ("website"), or not at all ("off"). The setting `batchDownloads` holds the raw value.
enum class Batching {
    sitting,
    website,
    off,
};

namespace batching {

const QList<Batching>& all(); // sitting, website, off

QString rawValue(Batching batching);
std::optional<Batching> fromString(const QString& raw); // exact, case-sensitive

} // namespace batching

inline size_t qHash(Batching batching, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(batching), seed);
}

namespace SourceScanner {

// Cards added at most this far apart (from the batch's oldest card so far) share a batch.
inline constexpr qint64 batchWindowSeconds = 1200;

// Folds runs of cards that arrived close together into batch cards standing where their newest
// card stood. Duplicates and undated cards keep their place outside any batch.
QList<FileItem> batch(const QList<FileItem>& items, Batching batching);

} // namespace SourceScanner
