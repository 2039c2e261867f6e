#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The desktop's shared cache of file thumbnails ($XDG_CACHE_HOME/thumbnails, written by file
// managers): read only, and only entries made from the file as it is now (same modification time).
namespace thumbnailCache {

struct Entry
{
    QImage image;
    bool largeEnough = false; // at least as wide or high as asked for
};

// The fresh entry closest to `pixels` (the smallest at least that large, else the largest).
// Safe on any thread.
std::optional<Entry> freshThumbnail(const QString& path, int pixels);

// The entry's file name: the MD5 of the file's URI.
QString entryName(const QString& path);

} // namespace thumbnailCache
