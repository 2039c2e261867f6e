/*
 * Gives each kind of file its texts and decides a file's kind from its name, without touching the
 * disk. One constant table holds the texts: a lookup by kind indexes it, a lookup by stored text
 * scans it. Classifying tries fixed extension sets first, then asks the shared MIME database about
 * the extension and puts its answer through a chain of tests in which the first match decides, so
 * their order is part of the rules. The shared data is constant, and the function-local statics
 * are built once on first use, which C++ guards between threads.
 */
#include "model/FileKind.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QSet>

#include <array>

namespace fileKind {

namespace {

struct KindInfo
{
    FileKind kind;
    // What fromString must find again letter for letter: after a change here, text stored earlier
    // gives nullopt.
    const char* raw;
    const char* symbol;
    const char* displayName;
};

// Rows must stand in the enum's order, because info() uses the enum value as the index: image is
// 0, other is 12. A new kind needs its row at the same position and a larger array size; a row too
// few would leave null pointers at the end.
constexpr std::array<KindInfo, 13> kinds {{
    {FileKind::image, "image", "photo", "Image"},
    {FileKind::design, "design", "paintbrush.pointed", "Design file"},
    {FileKind::vector, "vector", "scribble.variable", "Vector"},
    {FileKind::video, "video", "film", "Video"},
    {FileKind::audio, "audio", "waveform", "Audio"},
    {FileKind::document, "document", "doc.text", "Document"},
    {FileKind::presentation, "presentation", "rectangle.on.rectangle.angled", "Presentation"},
    {FileKind::spreadsheet, "spreadsheet", "tablecells", "Spreadsheet"},
    {FileKind::archive, "archive", "archivebox", "Archive"},
    {FileKind::font, "font", "textformat", "Font"},
    {FileKind::code, "code", "chevron.left.forwardslash.chevron.right", "Code"},
    {FileKind::folder, "folder", "folder", "Folder"},
    {FileKind::other, "other", "doc", "File"},
}};

const KindInfo& info(FileKind kind)
{
    return kinds[static_cast<size_t>(kind)];
}

// Lower case and without the dot, as classify() lowers the extension before looking it up; an
// entry in capitals would never match.
const QSet<QString>& designExtensions()
{
    static const QSet<QString> set {"psd", "psb", "ai", "aep", "aet", "prproj", "indd", "idml", "fig",
        "sketch", "xd", "blend", "c4d", "afdesign", "afphoto", "afpub", "drp", "fcpbundle", "mogrt", "aex"};
    return set;
}

const QSet<QString>& vectorExtensions()
{
    // Listed here because the MIME database gives these types "image/" names, which would make
    // them images.
    static const QSet<QString> set {"svg", "eps"};
    return set;
}

// 3D models and scenes: the shared MIME database calls some of them text, JSON or nothing at all.
const QSet<QString>& modelExtensions()
{
    // Kept apart from the design set although both give the same kind: these are looked up after
    // the folder test, so a folder named "robot.obj" stays a folder.
    static const QSet<QString> set {"obj", "gltf", "glb", "stl", "ply", "fbx", "dae", "usd", "usdz",
        "usda", "usdc", "abc"};
    return set;
}

const QSet<QString>& fontExtensions()
{
    static const QSet<QString> set {"ttf", "otf", "woff", "woff2", "ttc"};
    return set;
}

// True when `type` is `name` or inherits from it in the shared MIME database.
bool conformsTo(const QMimeType& type, const char* name)
{
    return type.inherits(QLatin1StringView(name));
}

bool conformsToAny(const QMimeType& type, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (conformsTo(type, name))
            return true;
    }
    return false;
}

// Must be asked before isArchive: the office formats inherit from zip, and isDocument doesn't list
// them, so slides would end up as archives.
bool isPresentation(const QMimeType& type)
{
    return conformsToAny(type,
        {"application/vnd.ms-powerpoint",
            "application/vnd.openxmlformats-officedocument.presentationml.presentation",
            "application/vnd.openxmlformats-officedocument.presentationml.slideshow",
            "application/vnd.oasis.opendocument.presentation", "application/vnd.apple.keynote",
            "application/x-iwork-keynote-sffkey"});
}

// Must also come before isDocument, since CSV and tab-separated files inherit from plain text.
bool isSpreadsheet(const QMimeType& type)
{
    return conformsToAny(type,
        {"application/vnd.ms-excel", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
            "application/vnd.oasis.opendocument.spreadsheet", "text/csv", "text/tab-separated-values",
            "application/vnd.apple.numbers", "application/x-iwork-numbers-sffnumbers"});
}

bool isArchive(const QMimeType& type)
{
    // Disk images count as archives.
    return conformsToAny(type,
        {"application/x-archive", "application/zip", "application/x-tar", "application/gzip",
            "application/x-bzip", "application/x-bzip2", "application/x-xz", "application/zstd",
            "application/x-7z-compressed", "application/vnd.rar", "application/x-rar",
            "application/x-compressed-tar", "application/x-cd-image", "application/x-raw-disk-image",
            "application/x-apple-diskimage", "application/vnd.debian.binary-package", "application/x-rpm",
            "application/x-compress", "application/x-lzma", "application/x-lz4"});
}

bool isCode(const QMimeType& type)
{
    // Most "text/x-" types of the shared MIME database are programming languages; these are not.
    static const QSet<QString> notCode {"text/x-log", "text/x-readme", "text/x-changelog", "text/x-copying",
        "text/x-install", "text/x-authors", "text/x-credits", "text/x-nfo", "text/x-uuencode", "text/x-ssa",
        "text/x-subviewer", "text/x-microdvd", "text/x-mpsub", "text/x-vcard", "text/x-vcalendar",
        "text/x-opml+xml", "text/x-iptv-m3u", "text/x-google-video-pointer", "text/x-txt2tags",
        "text/x-iMelody", "text/x-mrml", "text/x-rpm-spec"};
    // The list also matches types that inherit from an entry, while the prefix test sees only the
    // type's own name. `notCode` limits the prefix test alone: "text/x-log" is turned down here
    // and becomes a document later in classify().
    return conformsToAny(type,
               {"text/x-csrc", "text/x-c++src", "text/x-chdr", "text/x-c++hdr", "text/x-python",
                   "text/x-python3", "application/x-shellscript", "application/javascript", "text/javascript",
                   "text/x-java", "text/x-go", "text/rust", "text/x-csharp", "text/x-objcsrc", "text/x-swift",
                   "text/x-ruby", "application/x-ruby", "application/x-perl", "application/x-php",
                   "text/x-kotlin", "text/x-scala", "text/x-sql", "application/sql", "text/css",
                   "application/typescript", "text/x-makefile", "text/x-cmake", "application/toml",
                   "text/x-lua", "text/x-haskell", "application/x-m4", "text/x-tex"})
        || (type.name().startsWith(QLatin1StringView("text/x-")) && !notCode.contains(type.name()));
}

bool isDocument(const QMimeType& type)
{
    // PDF, any text and compound documents (word processing).
    return conformsToAny(type,
        {"application/pdf", "text/plain", "application/msword",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
            "application/vnd.oasis.opendocument.text", "application/rtf", "application/vnd.apple.pages",
            "application/x-iwork-pages-sffpages", "application/epub+zip", "text/html", "text/markdown"});
}

} // namespace

const QList<FileKind>& all()
{
    static const QList<FileKind> list = [] {
        QList<FileKind> result;
        for (const auto& entry : kinds)
            result.append(entry.kind);
        return result;
    }();
    return list;
}

QString rawValue(FileKind kind)
{
    return QLatin1StringView(info(kind).raw);
}

std::optional<FileKind> fromString(const QString& raw)
{
    for (const auto& entry : kinds) {
        if (raw == QLatin1StringView(entry.raw))
            return entry.kind;
    }
    // Not FileKind::other, so a caller can tell unknown text from a stored "other".
    return std::nullopt;
}

QString symbol(FileKind kind)
{
    return QLatin1StringView(info(kind).symbol);
}

QString displayName(FileKind kind)
{
    return QLatin1StringView(info(kind).displayName);
}

FileKind classify(const QString& path, bool isDirectory)
{
    // Without a slash the index is -1, and the name starts at 0: the whole path.
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView name = QStringView(path).mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the part after the last dot of the name counts: "a.tar.gz" gives "gz", "/v1.2/notes"
    // gives nothing, and ".psd" gives "psd".
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toString().toLower();

    // Before the folder test, because some projects are folders on disk: a folder "cut.fcpbundle"
    // is a design file.
    if (designExtensions().contains(extension))
        return FileKind::design;
    if (isDirectory)
        return FileKind::folder;
    if (vectorExtensions().contains(extension))
        return FileKind::vector;
    if (modelExtensions().contains(extension))
        return FileKind::design;
    if (fontExtensions().contains(extension))
        return FileKind::font;
    // Names such as "Makefile" end here, without a question to the database.
    if (extension.isEmpty())
        return FileKind::other;

    // The shared MIME database decides by extension alone; the file itself is never read.
    static const QMimeDatabase database;
    const QList<QMimeType> types = database.mimeTypesForFileName(QStringLiteral("x.") + extension);
    if (types.isEmpty())
        return FileKind::other;
    // Several types can claim one extension; the first decides. The reference points into `types`,
    // which must outlive it.
    const QMimeType& type = types.first();

    if (conformsTo(type, "image/x-generic") || type.name().startsWith(QLatin1StringView("image/")))
        return FileKind::image;
    if (type.name().startsWith(QLatin1StringView("video/")))
        return FileKind::video;
    if (type.name().startsWith(QLatin1StringView("audio/")))
        return FileKind::audio;
    if (isPresentation(type))
        return FileKind::presentation;
    if (isSpreadsheet(type))
        return FileKind::spreadsheet;
    // Office documents and e-books are zip containers underneath; they are documents to people.
    if (isArchive(type) && !isDocument(type))
        return FileKind::archive;
    // Before the document test, as source files inherit from plain text and would all be
    // documents.
    if (isCode(type))
        return FileKind::code;
    if (isDocument(type) || type.name().startsWith(QLatin1StringView("text/")))
        return FileKind::document;
    return FileKind::other;
}

} // namespace fileKind
