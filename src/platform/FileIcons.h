#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// File-type icons of the desktop's icon theme (freedesktop icon themes under $XDG_DATA_DIRS/icons),
// found by the file's MIME type. Safe on any thread.
namespace fileIcons {

// The theme to look in first; the desktop's theme, read on the main thread. Adwaita and hicolor
// are looked in after it.
void setThemeName(const QString& name);

// The names of the icons that stand for the file's type, most specific first.
QStringList iconNames(const QString& path);

// The first of `names` the themes have, drawn at least `pixels` wide where the theme has such a
// size (scalable icons are drawn at exactly that size); a null image when no theme has any.
QImage themedIcon(const QStringList& names, int pixels);

} // namespace fileIcons
