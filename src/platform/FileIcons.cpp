/*
 * Finds an icon image for a file or folder in the installed icon themes. iconNames turns a path
 * into candidate icon names, from the exact type to its more general ancestors, and themedIcon
 * draws the first of them that the themes can supply. Lookups go through an index of the icon
 * files of the chosen theme and its fallbacks, built on first use and again after setThemeName has
 * changed the name. The chosen name and the index are shared state behind one mutex.
 */
#include "platform/FileIcons.h"

#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMutex>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <limits>
#include <memory>

namespace fileIcons {

namespace {

// The largest int, so a vector icon counts as big enough for any request yet loses to a fixed size
// that also suffices.
constexpr int scalable = std::numeric_limits<int>::max();

struct IconFile
{
    QString path;
    int size = 0; // pixels; `scalable` for vector icons
};

struct Index
{
    QString themeName; // the theme this index was made for
    QHash<QString, QList<IconFile>> files; // by icon name, best theme first
};

QMutex mutex;
QString chosenTheme;
// Replaced as a whole and never altered once built, so a caller can go on reading its copy of the
// pointer without the lock.
std::shared_ptr<const Index> index;

QStringList iconRoots()
{
    // Order matters: the user's own folder comes first, and among files of equal size themedIcon
    // keeps the one found first.
    QStringList roots;
    roots.append(QDir::homePath() + QStringLiteral("/.icons"));
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        roots.append(data + QStringLiteral("/icons"));
    return roots;
}

QStringList inheritedThemes(const QString& theme, const QStringList& roots)
{
    // The first root that has an index.theme for the theme decides; those in later roots are not
    // read.
    for (const QString& root : roots) {
        const QString file = root + u'/' + theme + QStringLiteral("/index.theme");
        if (!QFileInfo::exists(file))
            continue;
        const QSettings settings(file, QSettings::IniFormat);
        return settings.value(QStringLiteral("Icon Theme/Inherits")).toStringList();
    }
    return {};
}

// The theme, the themes it inherits from, then Adwaita and hicolor; each once.
QStringList themeChain(const QString& first, const QStringList& roots)
{
    QStringList chain;
    QStringList pending {first};
    // Parents queue up behind themes already waiting, so the chain goes level by level. The
    // contains check ends loops of themes that inherit each other, and the size check stops the
    // walk at nine themes; the two fallbacks can still follow.
    while (!pending.isEmpty()) {
        const QString theme = pending.takeFirst();
        if (theme.isEmpty() || chain.contains(theme) || chain.size() > 8)
            continue;
        chain.append(theme);
        pending.append(inheritedThemes(theme, roots));
    }
    for (const QString& fallback : {QStringLiteral("Adwaita"), QStringLiteral("hicolor")}) {
        if (!chain.contains(fallback))
            chain.append(fallback);
    }
    return chain;
}

// The pixel size a theme folder holds: "256x256", "256x256@2", "64" (some themes put sizes
// inside the context folder), "scalable".
int folderSize(const QString& relativeFolder)
{
    // Stays 0 when no part is a number, and buildIndex then leaves the file out. In
    // "256x256@2/apps" the first part gives 256 times 2, so 512, and "apps" adds nothing.
    int size = 0;
    for (const QString& part : relativeFolder.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("scalable"))
            return scalable;
        const QString number = part.section(u'x', 0, 0).section(u'@', 0, 0);
        bool ok = false;
        const int value = number.toInt(&ok);
        if (ok && value > 0)
            size = std::max(size, value * (part.contains(u'@') ? part.section(u'@', 1).toInt() : 1));
    }
    return size;
}

std::shared_ptr<const Index> buildIndex(const QString& theme)
{
    auto made = std::make_shared<Index>();
    made->themeName = theme;
    const QStringList roots = iconRoots();
    for (const QString& name : themeChain(theme, roots)) {
        // Collects one theme over all roots before merging, so a theme split between the home
        // folder and the system keeps all its sizes.
        QHash<QString, QList<IconFile>> found;
        for (const QString& root : roots) {
            const QString folder = root + u'/' + name;
            if (!QFileInfo(folder).isDir())
                continue;
            QDirIterator files(folder, {QStringLiteral("*.png"), QStringLiteral("*.svg")}, QDir::Files,
                QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                // The folder below the theme, such as "48x48/apps". Only this part is searched for
                // "symbolic" and "cursors", so the name of the theme or root can't exclude its
                // icons; the file name is checked separately below.
                const QString relative = QFileInfo(path.mid(folder.size() + 1)).path();
                if (relative.contains(QLatin1String("symbolic")) || relative.contains(QLatin1String("cursors")))
                    continue;
                // Cuts only the last suffix, so "text-x.y.png" is indexed as "text-x.y".
                const QString base = QFileInfo(path).completeBaseName();
                if (base.endsWith(QLatin1String("-symbolic")))
                    continue;
                const int size = folderSize(relative);
                if (size > 0)
                    found[base].append({path, size});
            }
        }
        // A name the better theme has stays with it.
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            // Taken per name, not per size: a parent theme's 256 pixel icon is not added when the
            // better theme has that name at 16 pixels only.
            if (!made->files.contains(it.key()))
                made->files.insert(it.key(), it.value());
        }
    }
    return made;
}

std::shared_ptr<const Index> currentIndex()
{
    // Held during the build too, so threads that ask at the same time wait for one scan instead of
    // each making their own. setThemeName waits as well.
    const QMutexLocker locker(&mutex);
    if (!index || index->themeName != chosenTheme)
        index = buildIndex(chosenTheme);
    return index;
}

// Gives a null image when the file can't be read. A vector icon is fitted into a square of
// `pixels`, so a 48x24 drawing asked for at 64 becomes 64x32; a bitmap comes back in its own size,
// and scaling it is left to the caller.
QImage drawIcon(const IconFile& file, int pixels)
{
    if (file.path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(file.path);
        if (!renderer.isValid())
            return {};
        QSizeF size = renderer.defaultSize();
        if (size.isEmpty())
            size = QSizeF(pixels, pixels);
        size.scale(pixels, pixels, Qt::KeepAspectRatio);
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, which would show wherever the drawing leaves
        // gaps.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }
    QImageReader reader(file.path);
    return reader.read();
}

} // namespace

void setThemeName(const QString& name)
{
    const QMutexLocker locker(&mutex);
    // Only notes the name; the scan waits for the next themedIcon call.
    chosenTheme = name;
}

QStringList iconNames(const QString& path)
{
    const QMimeDatabase database;
    // The item is opened by its bytes; the type database only sees the name and the contents.
    const bool folder = isFolder(path);
    const QString name = displayText(path.section(u'/', -1));
    // Contents count only when openRegularFile yields a file; otherwise the extension alone
    // decides.
    QMimeType type;
    if (folder)
        type = database.mimeTypeForName(QStringLiteral("inode/directory"));
    else if (const std::unique_ptr<QFile> file = openRegularFile(path))
        type = database.mimeTypeForFileNameAndData(name, file.get());
    else
        type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // Order is preference, from exact to general: text/plain gives "text-plain", then
    // "text-x-generic". Empty names and repeats are dropped.
    QStringList names;
    const auto add = [&](const QString& name) {
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    };
    add(type.iconName());
    add(type.genericIconName());
    for (const QString& parent : type.allAncestors()) {
        const QMimeType ancestor = database.mimeTypeForName(parent);
        add(ancestor.iconName());
        add(ancestor.genericIconName());
    }
    // The `folder` test keeps this last resort even if the type database doesn't know
    // inode/directory.
    if (type.inherits(QStringLiteral("inode/directory")) || folder)
        add(QStringLiteral("folder"));
    return names;
}

QImage themedIcon(const QStringList& names, int pixels)
{
    const std::shared_ptr<const Index> icons = currentIndex();
    // Names outrank themes: an exact name found only in a fallback theme wins over a generic one
    // in the chosen theme.
    for (const QString& name : names) {
        const auto found = icons->files.constFind(name);
        if (found == icons->files.cend() || found->isEmpty())
            continue;
        // The smallest at least as large as asked, else the largest.
        const IconFile* best = nullptr;
        // With sizes 16, 32, 64 and 128 and 48 asked, the choice moves from 16 to 32 to 64 and
        // stays there; with 256 asked it ends at 128.
        for (const IconFile& file : *found) {
            if (!best)
                best = &file;
            else if (file.size >= pixels && (best->size < pixels || file.size < best->size))
                best = &file;
            else if (best->size < pixels && file.size > best->size)
                best = &file;
        }
        // If the chosen file can't be drawn, the search goes on with the next name, not with
        // another size of this one.
        QImage image = drawIcon(*best, pixels);
        if (!image.isNull())
            return image;
    }
    return {};
}

} // namespace fileIcons
