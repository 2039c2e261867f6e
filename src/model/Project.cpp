/*
 * Turns a project and one of its roles into a destination path and a label, and picks the role for
 * a file kind or a typed key. It also holds the built-in templates and converts projects to and
 * from JSON. Readers throw DecodeError on bad input, and nothing here catches it, so one bad role
 * fails the whole project. The role reader normalizes folders, which lets the path building join
 * root and folder with a single slash.
 */
#include "model/Project.h"

#include "model/JsonWriter.h"
#include "model/StoredForm.h"
#include "platform/NativePath.h"

#include <regex>

// The fixed id keeps this role equal to itself across calls and runs. Its empty folder makes
// urlForRole return the root path and labelForRole the bare project name.
const Role& Role::topLevel()
{
    static const Role role {
        QUuid::fromString(QLatin1StringView("00000000-0000-0000-0000-00000000F01D")), {}, {}, {}};
    return role;
}

// Labels a folder by its last piece, less a leading number of one to three digits: "01_Shoot/02 -
// Raw" gives "Raw". "2024 Shoot" stays whole, because a fourth digit follows where a separator or
// space must.
QString Role::labelForFolder(const QString& folder)
{
    const QStringList pieces = displayText(folder).split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QStringLiteral("Top level");
    const QString& last = pieces.last();
    // The alternative with a separator comes first; otherwise "02 - Raw" would lose only "02 " and
    // keep the dash.
    static const std::regex prefix(R"(^\d{1,3}\s*[_.\-]\s*|^\d{1,3}\s+)");
    const std::string shortened
        = std::regex_replace(last.toStdString(), prefix, "", std::regex_constants::format_first_only);
    // A folder named only "01_" would be left without a label, so it keeps its full name.
    return shortened.empty() ? last : QString::fromStdString(shortened);
}

QString Role::normalizedFolder(const QString& folder)
{
    return folder.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

// Only the ids change. A template's role ids are made once per process, so projects that took its
// roles without this step would share them.
QList<Role> Role::freshCopies(const QList<Role>& roles)
{
    QList<Role> copies = roles;
    for (Role& role : copies)
        role.id = QUuid::createUuid();
    return copies;
}

// Expects a folder without a leading slash, as normalizedFolder leaves it; only the root's
// trailing slashes are trimmed here.
QString Project::urlForRole(const Role& role) const
{
    if (role.folder.isEmpty())
        return rootPath;
    QString base = rootPath;
    // "/work/film//" becomes "/work/film", while the size check keeps a root of "/" from becoming
    // empty.
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    return base == QLatin1StringView("/") ? base + role.folder : base + u'/' + role.folder;
}

// The first role in list order that accepts the kind wins, so reordering roles can change where
// files go. If none accepts it, the first role is taken all the same.
Role Project::roleForKind(FileKind kind) const
{
    for (const Role& role : roles) {
        if (role.accepts.contains(kind))
            return role;
    }
    return roles.isEmpty() ? Role::topLevel() : roles.first();
}

// Only the typed key is lowered, so a role's stored key must already be lower-case to be found.
std::optional<Role> Project::roleForKey(const QString& key) const
{
    const QString wanted = key.toLower();
    for (const Role& role : roles) {
        if (role.key == wanted)
            return role;
    }
    return std::nullopt;
}

// Project "Film", separator " / " and folder "02_Audio" give "Film / Audio".
QString Project::labelForRole(const Role& role, const QString& separator) const
{
    if (role.folder.isEmpty())
        return name;
    return name + separator + Role::labelForFolder(role.folder);
}

// True only for a project without subfolders whose root is itself a source folder. Both paths go
// through the same normalization, so differences it removes don't hide a match.
bool Project::filesIntoSource(const QList<Source>& sources) const
{
    if (!roles.isEmpty())
        return false;
    const QString folder = Source::normalizedPath(rootPath);
    for (const Source& source : sources) {
        if (source.normalizedPath() == folder)
            return true;
    }
    return false;
}

// Within each template every kind listed sits in exactly one role and no key repeats, so the order
// of roles doesn't affect lookups. Keep that when editing: a kind left out would fall to the first
// role. Motion's "Renders" accepts no kind and is reached by its key alone.
const QList<ProjectTemplate>& ProjectTemplate::all()
{
    using K = FileKind;
    // Built on the first call and kept for the life of the process; the role ids are random and
    // differ from run to run.
    static const QList<ProjectTemplate> templates = [] {
        const auto role = [](const char* folder, const char* key, QSet<FileKind> accepts) {
            return Role {
                QUuid::createUuid(), QLatin1StringView(key), QLatin1StringView(folder), std::move(accepts)};
        };
        return QList<ProjectTemplate> {
            {"standard", "Standard",
                {role("Links", "l", {K::image, K::vector, K::design, K::font}),
                    role("Assets", "a", {K::audio, K::archive, K::folder, K::other, K::code}),
                    role("Renders", "r", {K::video}),
                    role("Deliverables", "d", {K::document, K::presentation, K::spreadsheet})}},
            {"motion", "Motion",
                {role("Links", "l", {K::image, K::vector, K::design}), role("Footage", "f", {K::video}),
                    role("Audio", "a", {K::audio}), role("Renders", "r", {}),
                    role("Deliverables", "d", {K::document, K::presentation}),
                    role("Misc", "m", {K::archive, K::folder, K::font, K::other, K::code, K::spreadsheet})}},
            {"print", "Print",
                {role("Links", "l", {K::image, K::vector, K::design}), role("Fonts", "f", {K::font}),
                    role("Proofs", "p", {K::document}),
                    role("Deliverables", "d", {K::presentation, K::spreadsheet}),
                    role("Misc", "m", {K::archive, K::folder, K::audio, K::video, K::other, K::code})}},
            {"personal", "Personal",
                {role("Documents", "d", {K::document, K::presentation, K::spreadsheet}),
                    role("Photos", "p", {K::image}), role("Media", "m", {K::video, K::audio}),
                    role("Other", "o",
                        {K::archive, K::folder, K::design, K::vector, K::font, K::other, K::code})}},
        };
    }();
    return templates;
}

// Keys are written in sorted order.
void toJson(JsonWriter& out, const Role& role)
{
    out.beginObject();
    // In the kinds' own order, so that saving the same state twice gives the same bytes.
    out.key(u"accepts");
    out.beginArray();
    // QSet has no fixed iteration order, so the walk goes over the list of kinds and not over the
    // set.
    for (FileKind kind : fileKind::all()) {
        if (role.accepts.contains(kind))
            out.value(fileKind::rawValue(kind));
    }
    out.endArray();
    out.member(u"folder", role.folder);
    out.member(u"id", stored::uuidText(role.id));
    out.member(u"key", role.key);
    out.endObject();
}

// An unknown volume UUID is left out rather than written as null; the reader takes it as optional.
void toJson(JsonWriter& out, const OffloadNote& note)
{
    out.beginObject();
    out.member(u"date", stored::referenceSeconds(note.date));
    out.member(u"path", note.path);
    out.member(u"volumeName", note.volumeName);
    if (note.volumeUUID)
        out.member(u"volumeUUID", *note.volumeUUID);
    out.endObject();
}

void toJson(JsonWriter& out, const ProjectDrive& drive)
{
    out.beginObject();
    out.member(u"name", drive.name);
    out.member(u"path", drive.path);
    out.member(u"uuid", drive.uuid);
    out.endObject();
}

// A new member has to go in at its sorted place. Both optional parts are omitted when empty, which
// projectFromJson reads back as empty.
void toJson(JsonWriter& out, const Project& project)
{
    out.beginObject();
    out.member(u"colorIndex", project.colorIndex);
    if (project.drive) {
        out.key(u"drive");
        toJson(out, *project.drive);
    }
    out.member(u"id", stored::uuidText(project.id));
    out.member(u"isPinned", project.isPinned);
    out.member(u"name", project.name);
    if (project.offloaded) {
        out.key(u"offloaded");
        toJson(out, *project.offloaded);
    }
    out.key(u"roles");
    out.beginArray();
    for (const Role& role : project.roles)
        toJson(out, role);
    out.endArray();
    out.member(u"rootPath", project.rootPath);
    out.endObject();
}

Role roleFromJson(const QJsonValue& value)
{
    using namespace stored;
    const QJsonObject object = toObject(value, QLatin1StringView("role"));
    Role role;
    role.id = requireUuid(object, QLatin1StringView("id"));
    role.key = requireString(object, QLatin1StringView("key"));
    // A stored "/Links/" becomes "Links", and "/" becomes empty, meaning the project folder
    // itself.
    role.folder = Role::normalizedFolder(requireString(object, QLatin1StringView("folder")));
    for (const QJsonValue& entry : requireArray(object, QLatin1StringView("accepts"))) {
        // An unknown kind is an error and isn't skipped, so saving again can't silently drop it.
        // Repeated kinds merge in the set.
        const auto kind = fileKind::fromString(toString(entry, QLatin1StringView("accepts")));
        if (!kind)
            throw DecodeError(QStringLiteral("\"%1\" is not a kind of file.").arg(entry.toString()));
        role.accepts.insert(*kind);
    }
    return role;
}

OffloadNote offloadNoteFromJson(const QJsonValue& value)
{
    using namespace stored;
    const QJsonObject object = toObject(value, QLatin1StringView("offloaded"));
    // The values follow the order of OffloadNote's fields, not the sorted order of the JSON keys.
    return {
        requireString(object, QLatin1StringView("volumeName")),
        optionalString(object, QLatin1StringView("volumeUUID")),
        requireString(object, QLatin1StringView("path")),
        requireDate(object, QLatin1StringView("date")),
    };
}

ProjectDrive projectDriveFromJson(const QJsonValue& value)
{
    using namespace stored;
    const QJsonObject object = toObject(value, QLatin1StringView("drive"));
    // All three fields are strings, so a swapped pair would still compile; keep the order of
    // ProjectDrive's declaration.
    return {
        requireString(object, QLatin1StringView("uuid")),
        requireString(object, QLatin1StringView("name")),
        requireString(object, QLatin1StringView("path")),
    };
}

Project projectFromJson(const QJsonValue& value)
{
    using namespace stored;
    const QJsonObject object = toObject(value, QLatin1StringView("project"));
    Project project;
    project.id = requireUuid(object, QLatin1StringView("id"));
    project.name = requireString(object, QLatin1StringView("name"));
    project.rootPath = requireString(object, QLatin1StringView("rootPath"));
    const qint64 colorIndex = requireInteger(object, QLatin1StringView("colorIndex"));
    // Checked while still 64 bits wide: 2147483648 is refused here, where the cast to int would
    // change its value.
    if (colorIndex < std::numeric_limits<int>::min() || colorIndex > std::numeric_limits<int>::max())
        throw DecodeError(QStringLiteral("The colour index %1 is out of range.").arg(colorIndex));
    project.colorIndex = int(colorIndex);
    for (const QJsonValue& role : requireArray(object, QLatin1StringView("roles")))
        project.roles.append(roleFromJson(role));
    project.isPinned = requireBool(object, QLatin1StringView("isPinned"));
    const QJsonValue offloaded = object.value(QLatin1StringView("offloaded"));
    // A missing key reads as undefined; that and an explicit null both mean the project isn't
    // offloaded. Anything else must decode fully or throw.
    if (!offloaded.isUndefined() && !offloaded.isNull())
        project.offloaded = offloadNoteFromJson(offloaded);
    const QJsonValue drive = object.value(QLatin1StringView("drive"));
    if (!drive.isUndefined() && !drive.isNull())
        project.drive = projectDriveFromJson(drive);
    return project;
}
