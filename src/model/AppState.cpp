/*
 * Turns the program's state into JSON and back, and keeps it in state.json under the home folder.
 * Saving encodes the whole AppState and hands the bytes to replaceFile. Loading settles an
 * interrupted save, reads and parses the file, then decodes the folders to sort before the
 * projects, because a project's folder is checked against the folders accepted by then. The
 * decoding steps add what they drop to one LeftOut, and load() uses that tally to choose between
 * returning quietly and keeping the file aside with a notice.
 */
#include "model/AppState.h"

#include "model/FileItem.h"
#include "model/InterruptedSave.h"
#include "model/JsonWriter.h"
#include "model/StoredForm.h"
#include "model/SubfolderKeys.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QJsonDocument>
#include <QStandardPaths>

#include <cerrno>

// Worked out anew on each call, so load() and save() meet at the same file only while the
// environment stays the same.
QString homeFolder()
{
    if (qEnvironmentVariableIsSet("VARNHOLT_HOME"))
        return qEnvironmentVariable("VARNHOLT_HOME");
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Varnholt");
}

QString AppState::filePath()
{
    return homeFolder() + QStringLiteral("/state.json");
}

QString LeftOut::description() const
{
    // A missing list is named as a whole and hides its count. For example, projectList with one
    // source and two subfolders gives "the projects, 1 folder to sort and 2 subfolders".
    QStringList parts;
    if (projectList)
        parts.append(QStringLiteral("the projects"));
    else if (projects > 0)
        parts.append(
            projects == 1 ? QStringLiteral("1 project") : QStringLiteral("%1 projects").arg(projects));
    if (sourceList)
        parts.append(QStringLiteral("the folders to sort"));
    else if (sources > 0)
        parts.append(sources == 1 ? QStringLiteral("1 folder to sort")
                                  : QStringLiteral("%1 folders to sort").arg(sources));
    if (subfolders > 0)
        parts.append(subfolders == 1 ? QStringLiteral("1 subfolder")
                                     : QStringLiteral("%1 subfolders").arg(subfolders));
    // Says "other" only when something was named before it, so this part has to stay last.
    if (others > 0)
        parts.append(
            parts.isEmpty() ? QStringLiteral("some settings") : QStringLiteral("some other settings"));
    // Nothing left out gives an empty string, and a single part stands alone without "and".
    if (parts.size() < 2)
        return parts.join(QString());
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

namespace {

// Each element on its own: one that can't be decoded is counted and left out.
template<typename Record, typename Decode>
QList<Record> recordsFromJson(const QJsonValue& value, Decode decode, int& leftOut, bool& listMissing)
{
    QList<Record> records;
    // A missing list is told apart from an empty one: an empty array gives no records and leaves
    // listMissing as it was, so a person who removed every folder to sort doesn't get the defaults
    // back.
    if (!value.isArray()) {
        listMissing = true;
        return records;
    }
    for (const QJsonValue& element : value.toArray()) {
        try {
            records.append(decode(element));
        } catch (const DecodeError&) {
            ++leftOut;
        }
    }
    return records;
}

// An optional marker; a value of the wrong type is left out and reads as absent.
template<typename Value, typename Read>
std::optional<Value> optionalFromJson(
    const QJsonObject& object, QLatin1StringView key, Read read, int& leftOut)
{
    try {
        return read(object, key);
    } catch (const DecodeError&) {
        // Counted although the marker is optional, so that load() keeps the file aside before the
        // value is lost.
        ++leftOut;
        return std::nullopt;
    }
}

// The folders to sort that keep to the rules; the first of each id.
QList<Source> acceptedSources(const QList<Source>& sources, const FolderPlaces& places, int& leftOut)
{
    QList<Source> accepted;
    QSet<QUuid> ids;
    for (const Source& source : sources) {
        if (ids.contains(source.id) || source.name.size() > AppState::longestName
            || source.path.size() > AppState::longestPath || sourceFolderBreach(source.path, places)) {
            ++leftOut;
            continue;
        }
        // The id is noted only once the record is accepted, so a refused record doesn't block a
        // later good one with the same id.
        ids.insert(source.id);
        accepted.append(source);
    }
    return accepted;
}

// A project's subfolders that keep to the rules, read beside the stored records (`stored`, in the
// same order) whose folders decoding has already tidied. A key is reached lower-cased, so it is
// kept so.
QList<Role> acceptedRoles(const QList<Role>& roles, const QJsonArray& stored, int& leftOut)
{
    QList<Role> accepted;
    QSet<QString> keys;
    for (qsizetype index = 0; index < roles.size(); ++index) {
        Role role = roles[index];
        role.key = role.key.toLower();
        // role.folder was tidied in decoding, so the text as stored is what must be tested for
        // leaving the project. Roles and stored elements are paired by index, which fails if
        // either list is filtered before this loop.
        const QString written = stored.at(index).toObject().value(QLatin1StringView("folder")).toString();
        // An empty key may occur many times. Others are compared after lower-casing: with "B" and
        // then "b", the second finds "b" taken, and its whole subfolder is left out and counted.
        const bool keyFits
            = role.key.isEmpty() || (subfolderKeys::isOneLetter(role.key) && !keys.contains(role.key));
        if (!keyFits || !staysInsideProject(written) || role.folder.size() > AppState::longestPath) {
            ++leftOut;
            continue;
        }
        if (!role.key.isEmpty())
            keys.insert(role.key);
        accepted.append(role);
    }
    return accepted;
}

// Expects `sources` to be the accepted ones, since their paths decide which project folders are
// refused. A project is dropped whole for its id, name, path or place, while a bad subfolder costs
// only itself.
QList<Project> projectsFromJson(
    const QJsonValue& value, const QList<Source>& sources, const FolderPlaces& places, LeftOut& leftOut)
{
    QList<Project> projects;
    if (!value.isArray()) {
        leftOut.projectList = true;
        return projects;
    }
    QStringList sorted;
    for (const Source& source : sources)
        sorted.append(source.path);
    QSet<QUuid> ids;
    for (const QJsonValue& element : value.toArray()) {
        Project project;
        try {
            project = projectFromJson(element);
        } catch (const DecodeError&) {
            ++leftOut.projects;
            continue;
        }
        if (ids.contains(project.id) || project.name.size() > AppState::longestName
            || project.rootPath.size() > AppState::longestPath
            || projectFolderBreach(project.rootPath, sorted, places)) {
            ++leftOut.projects;
            continue;
        }
        ids.insert(project.id);
        // Mended values aren't counted in leftOut, so a colour or a blank name alone doesn't cause
        // a notice.
        if (project.colorIndex < 0 || project.colorIndex >= Project::colorCount)
            project.colorIndex = Project().colorIndex;
        // A name of spaces counts as blank too: a project at "/home/me/Work" would be shown as
        // "Work".
        if (project.name.trimmed().isEmpty())
            project.name = displayText(lastPathComponent(cleanPath(project.rootPath)));
        // Runs after the checks above, so the subfolders of a refused project don't add to the
        // count.
        project.roles = acceptedRoles(project.roles,
            element.toObject().value(QLatin1StringView("roles")).toArray(), leftOut.subfolders);
        projects.append(project);
    }
    return projects;
}

} // namespace

// Works through the members one by one and throws only from toObject, before anything is decoded;
// later trouble goes into leftOut. The order matters for sources and projects alone.
AppState appStateFromJson(const QJsonValue& value, LeftOut& leftOut, const FolderPlaces& places)
{
    using namespace stored;
    const QJsonObject object = toObject(value, QLatin1StringView("state"));
    AppState state;
    bool noSources = false;
    const QList<Source> sources = recordsFromJson<Source>(
        object.value(QLatin1StringView("sources")), &sourceFromJson, leftOut.sources, noSources);
    // Without a list of sources at all, the defaults stand in as they do for a new state.
    if (noSources)
        leftOut.sourceList = true;
    else
        state.sources = acceptedSources(sources, places, leftOut.sources);
    // state.sources must be final here: it holds either the accepted records or, without a list,
    // the defaults, and projects are checked against those.
    state.projects
        = projectsFromJson(object.value(QLatin1StringView("projects")), state.sources, places, leftOut);

    // Unlike the optional members below, hints are expected in each file, so a missing object
    // counts as something left out.
    const QJsonValue hints = object.value(QLatin1StringView("hints"));
    if (hints.isObject())
        state.hints = hintsFromJson(hints, leftOut.others);
    else
        ++leftOut.others;
    state.driveDestinations = entriesFromJson<QString>(
        object.value(QLatin1StringView("driveDestinations")),
        [](const QJsonValue& destination) {
            return toString(destination, QLatin1StringView("driveDestinations"));
        },
        leftOut.others);

    // Absent and null both mean that no dates were kept, which is valid and not counted. Any other
    // value sets the map.
    const QJsonValue lastSeen = object.value(QLatin1StringView("lastSeen"));
    if (!lastSeen.isUndefined() && !lastSeen.isNull()) {
        state.lastSeen = entriesFromJson<QDateTime>(
            lastSeen, [](const QJsonValue& date) { return toDate(date, QLatin1StringView("lastSeen")); },
            leftOut.others);
    }
    state.onboarded
        = optionalFromJson<bool>(object, QLatin1StringView("onboarded"), &optionalBool, leftOut.others);
    state.batchesHandled = optionalFromJson<qint64>(
        object, QLatin1StringView("batchesHandled"), &optionalInteger, leftOut.others);
    // A negative count becomes absent, as if never written, and isn't counted as left out.
    if (state.batchesHandled && *state.batchesHandled < 0)
        state.batchesHandled.reset();
    return state;
}

QByteArray encodeState(const AppState& state)
{
    // Pretty-printed with every object's keys in sorted order; absent optionals are left out.
    JsonWriter out;
    // The sorted order comes from the order of these calls, so a new member has to be put in at
    // its alphabetical place. The maps bring their own keys sorted, being QMaps.
    out.beginObject();
    if (state.batchesHandled)
        out.member(u"batchesHandled", *state.batchesHandled);
    out.key(u"driveDestinations");
    out.beginObject();
    for (auto it = state.driveDestinations.constBegin(); it != state.driveDestinations.constEnd(); ++it)
        out.member(it.key(), it.value());
    out.endObject();
    out.key(u"hints");
    toJson(out, state.hints);
    // A map that is present but empty is written as an empty object, which keeps it apart from an
    // absent one when read back.
    if (state.lastSeen) {
        out.key(u"lastSeen");
        out.beginObject();
        for (auto it = state.lastSeen->constBegin(); it != state.lastSeen->constEnd(); ++it)
            out.member(it.key(), stored::referenceSeconds(it.value()));
        out.endObject();
    }
    if (state.onboarded)
        out.member(u"onboarded", *state.onboarded);
    out.key(u"projects");
    out.beginArray();
    for (const Project& project : state.projects)
        toJson(out, project);
    out.endArray();
    out.key(u"sources");
    out.beginArray();
    for (const Source& source : state.sources)
        toJson(out, source);
    out.endArray();
    out.endObject();
    return out.take();
}

// The state is encoded in full before replaceFile gets it. A Failure from making the folder or
// from writing the file ends in the same message, and no value means success.
std::optional<QString> AppState::save() const
{
    const QString folder = homeFolder();
    try {
        createFolders(folder);
        replaceFile(filePath(), encodeState(*this));
    } catch (const Failure& failure) {
        printConsoleLine(QStringLiteral("Varnholt: couldn't save state: ") + failure.message());
        return failure.message();
    }
    return std::nullopt;
}

AppState AppState::load(std::optional<QString>* notice)
{
    const QString path = filePath();
    // A whole state file is a JSON object; a save cut short may have left only part of one.
    const std::optional<QString> interrupted
        = settleInterruptedSave(path, largestFile, [](const QByteArray& bytes) {
              QJsonParseError parseError;
              const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
              return parseError.error == QJsonParseError::NoError && document.isObject();
          });
    // Puts the news of an interrupted save in front of the new text, which would otherwise
    // overwrite it.
    const auto tell = [&](const QString& text) {
        if (notice)
            *notice = interrupted ? *interrupted + u' ' + text : text;
    };
    // Set before any return, so a caller's old notice is cleared when there is nothing to tell.
    if (notice)
        *notice = interrupted;
    // Only a file that doesn't exist means a fresh start. Other errors, such as a refused
    // permission, go on to the read below and are reported there. errno must be tested before
    // another call can change it.
    if (!itemAttributes(path) && errno == ENOENT)
        return AppState();
    AppState state;
    LeftOut leftOut;
    QString problem;
    try {
        // Only a regular file of a sane size: a pipe or a link to /dev/zero in its place is unreadable.
        const QByteArray bytes = readRegularFile(path, largestFile);
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            throw DecodeError(QStringLiteral("Couldn't read state.json: it isn't a complete settings file."));
        state = appStateFromJson(document.object(), leftOut);
        if (!leftOut.any())
            return state;
    } catch (const Failure& failure) {
        state = AppState();
        problem = failure.message();
    }
    // No problem text means that decoding finished but left records out; this relies on each
    // Failure carrying a message.
    const bool partly = problem.isEmpty();
    QString aside;
    try {
        // Has to happen before the caller's next save(), which replaces state.json with only what
        // could be read.
        aside = keepAside(path, partly);
    } catch (const Failure& failure) {
        // Failing to keep the file aside doesn't stop the launch: the state is still returned, and
        // the notice gives both troubles.
        tell((partly ? QStringLiteral("Some saved settings couldn’t be read: %1. ").arg(leftOut.description())
                     : problem + u' ')
            + QStringLiteral("The file couldn’t be kept aside: ") + failure.message());
        return state;
    }
    if (partly) {
        tell(QStringLiteral("Some saved settings couldn’t be read and were left out: %1. The file as it was "
                            "is kept as %2.")
                 .arg(leftOut.description(), aside));
    } else {
        tell(problem
            + QStringLiteral(" Varnholt starts with new settings; the file as it was is kept as %1.")
                  .arg(aside));
    }
    return state;
}
