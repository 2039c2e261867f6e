/*
 * Turns the state of the offload model, the projects and the mounted drives into the rows and
 * texts of the offload page, and passes the user's actions back. Control runs in a circle: an
 * action changes the model or the application's state, their signals call refresh, and refresh
 * rebuilds the four row lists and m_chosen, which the texts and checks then read. Folder sizes
 * come from one loop, measureQueued, that empties m_pending; a requested run waits behind it in
 * m_startWhenMeasured. Disk reads are awaited in the background, and after each wait the page
 * checks that it still exists before it touches a member.
 */
#include "offload/OffloadPage.h"

#include "app/AppModel.h"
#include "cards/CardText.h"
#include "cards/DesignPalette.h"
#include "model/ProjectLocation.h"
#include "model/StoredForm.h"
#include "platform/Background.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

QString idText(const QUuid& id)
{
    return stored::uuidText(id);
}

// Shortens a path in the home folder for display. The test includes the slash so that a sibling is
// left alone: with home "/home/u", "/home/u/film" becomes "~/film" but "/home/u2/film" stays
// whole.
QString withTilde(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

// The order of the tests decides what wins: a missing drive shows a dash even if a size is known
// from earlier, an unmeasured size shows an ellipsis, and a measured zero reads "Empty".
QString sizeText(const std::optional<qint64>& size, bool missingDrive)
{
    if (missingDrive)
        return QStringLiteral("\u2013");
    if (!size)
        return QStringLiteral("\u2026");
    if (*size == 0)
        return QStringLiteral("Empty");
    return cardText::byteCount(*size);
}

// Missing, or holding nothing at all. Blocking.
bool isMissingOrEmpty(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return true;
    // Hidden and system entries count as content, so a folder with a single hidden file is not
    // empty. Without these filters checkBack would ask about a folder that does hold something.
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

QString offloadStatusText(const OffloadProgress& progress)
{
    switch (progress.phase) {
    case OffloadProgress::Phase::preparing:
        return QStringLiteral("Getting ready\u2026");
    case OffloadProgress::Phase::copying:
        return QStringLiteral("Copying and verifying ") + progress.currentFile.value_or(QString());
    case OffloadProgress::Phase::cleaningUp:
        return QStringLiteral("Verified. Clearing space on this computer\u2026");
    case OffloadProgress::Phase::done:
        return QStringLiteral("Done");
    }
    return {};
}

// The share of the bar to fill: 300 of 1200 bytes gives 0.25. With no bytes to copy there is
// nothing to divide by, so the phase decides and the bar is either empty or, once done, full.
double offloadFraction(const OffloadProgress& progress)
{
    if (progress.totalBytes < 1)
        return progress.phase == OffloadProgress::Phase::done ? 1.0 : 0.0;
    return std::clamp(double(progress.copiedBytes) / double(progress.totalBytes), 0.0, 1.0);
}

// Replaces the drive's mount path with its name. For a drive "Disk" mounted at "/mnt/disk/", the
// folder "/mnt/disk" reads "Disk/" and "/mnt/disk/a/b" reads "Disk/a/b"; a folder elsewhere is
// returned unchanged.
QString destinationLabel(const QString& destination, const Volume& drive)
{
    QString root = drive.url;
    // The folder is compared with the root plus one slash, so slashes at the root's end must go
    // first. A root that is just "/" is kept.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (destination == root)
        return drive.name + QLatin1Char('/');
    if (destination.startsWith(root + QLatin1Char('/')))
        return drive.name + QLatin1Char('/') + destination.mid(root.size() + 1);
    return destination;
}

namespace {

// The row key shared by the three project lists; drive rows use the volume's id instead.
template<typename T> QString idKey(const T& row)
{
    return idText(row.id);
}

} // namespace

// Each list gets a function that yields a row's key and a table that pairs a name with the
// function reading that value from a row. A field added to a row struct needs its own entry in the
// table to be readable by name.
OffloadPage::OffloadPage(QObject* parent)
    : QObject(parent)
    , m_drives(new RowList<DriveCardRow>([](const DriveCardRow& row) { return row.volume.id; },
          {
              {"volumeID", [](const DriveCardRow& row) -> QVariant { return row.volume.id; }},
              {"name", [](const DriveCardRow& row) -> QVariant { return row.volume.name; }},
              {"isRemovable", [](const DriveCardRow& row) -> QVariant { return row.volume.isRemovable; }},
              {"isSelected", [](const DriveCardRow& row) -> QVariant { return row.isSelected; }},
              {"isBusy", [](const DriveCardRow& row) -> QVariant { return row.isBusy; }},
              {"usedFraction", [](const DriveCardRow& row) -> QVariant { return row.usedFraction; }},
              {"incomingFraction", [](const DriveCardRow& row) -> QVariant { return row.incomingFraction; }},
              {"freeText", [](const DriveCardRow& row) -> QVariant { return row.freeText; }},
          }))
    , m_candidates(new RowList<CandidateRow>(&idKey<CandidateRow>,
          {
              {"projectID", [](const CandidateRow& row) -> QVariant { return idText(row.id); }},
              {"name", [](const CandidateRow& row) -> QVariant { return row.name; }},
              {"projectColor", [](const CandidateRow& row) -> QVariant { return row.color; }},
              {"folder", [](const CandidateRow& row) -> QVariant { return row.folder; }},
              {"missingDrive", [](const CandidateRow& row) -> QVariant { return row.missingDrive; }},
              {"sizeText", [](const CandidateRow& row) -> QVariant { return row.sizeText; }},
              {"isSelected", [](const CandidateRow& row) -> QVariant { return row.isSelected; }},
              {"hasProgress", [](const CandidateRow& row) -> QVariant { return row.hasProgress; }},
              {"fraction", [](const CandidateRow& row) -> QVariant { return row.fraction; }},
              {"status", [](const CandidateRow& row) -> QVariant { return row.status; }},
              {"failure", [](const CandidateRow& row) -> QVariant { return row.failure; }},
          }))
    , m_offloaded(new RowList<OffloadedRow>(&idKey<OffloadedRow>,
          {
              {"projectID", [](const OffloadedRow& row) -> QVariant { return idText(row.id); }},
              {"name", [](const OffloadedRow& row) -> QVariant { return row.name; }},
              {"projectColor", [](const OffloadedRow& row) -> QVariant { return row.color; }},
              {"whereLine", [](const OffloadedRow& row) -> QVariant { return row.whereLine; }},
              {"justFinished", [](const OffloadedRow& row) -> QVariant { return row.justFinished; }},
          }))
    , m_restores(new RowList<RestoreRow>(&idKey<RestoreRow>,
          {
              {"projectID", [](const RestoreRow& row) -> QVariant { return idText(row.id); }},
              {"name", [](const RestoreRow& row) -> QVariant { return row.name; }},
              {"failure", [](const RestoreRow& row) -> QVariant { return row.failure; }},
              {"isRestoring", [](const RestoreRow& row) -> QVariant { return row.isRestoring; }},
              {"interrupted", [](const RestoreRow& row) -> QVariant { return row.interrupted; }},
          }))
{ }

// The cast relies on the model being created with its application model as parent. The result is
// null exactly when no model is set, so a caller that has tested it may use m_model too.
AppModel* OffloadPage::app() const
{
    return m_model ? static_cast<AppModel*>(m_model->parent()) : nullptr;
}

void OffloadPage::setOffloadModel(OffloadModel* model)
{
    if (m_model == model)
        return;
    // The old connections include those to the application model and its volume monitor, not just
    // to the old model, so each is cut by its own handle.
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    emit offloadModelChanged();
    if (!m_model)
        return;

    const auto refreshing = [this] { refresh(); };
    // All these signals have the same type, which is what lets them stand in one list. A new model
    // signal that affects a row or a text must be added here for the page to follow it.
    for (const auto signal : {&OffloadModel::volumeIDChanged, &OffloadModel::destinationChanged,
             &OffloadModel::selectedChanged, &OffloadModel::sizesChanged, &OffloadModel::isRunningChanged,
             &OffloadModel::progressChanged, &OffloadModel::finishedChanged, &OffloadModel::failuresChanged,
             &OffloadModel::freedBytesChanged, &OffloadModel::undoRecordsChanged,
             &OffloadModel::restoringChanged, &OffloadModel::interruptedChanged})
        m_connections.append(connect(m_model, signal, this, refreshing));
    // New candidates, or their drives coming back, are measured; known sizes stay.
    const auto changedProjects = [this] {
        // The refresh comes first because queueMeasuring looks ids up among the candidate rows and
        // skips those it can't find.
        refresh();
        QList<QUuid> ids;
        for (const CandidateRow& row : m_candidates->items())
            ids.append(row.id);
        queueMeasuring(ids, false);
    };
    m_connections.append(connect(app(), &AppModel::stateChanged, this, changedProjects));
    m_connections.append(connect(&app()->volumes(), &VolumeMonitor::volumesChanged, this, [this, changedProjects] {
        changedProjects();
        // Runs after the refresh inside changedProjects, which has just settled whether the chosen
        // drive is still listed.
        syncSelectedDrive();
    }));
    m_connections.append(connect(&app()->volumes(), &VolumeMonitor::mountedChanged, this, changedProjects));

    // The order matters: refresh fills m_chosen and the candidate rows, syncSelectedDrive picks a
    // drive only if m_chosen is empty, and remeasure takes its ids from the rows.
    refresh();
    syncSelectedDrive();
    remeasure();
    // Drives' free space changes without a mount event (partial copies swept, files written by
    // other programs): the page shows it as it is now.
    app()->volumes().refreshInBackground();
}

// Rebuilds all rows from scratch and then emits changed for the texts computed on demand. It only
// reads the model, so the model's signals can call it without setting off another round.
void OffloadPage::refresh()
{
    AppModel* app = this->app();
    if (!app)
        return;
    const OffloadModel& model = *m_model;
    const QList<Volume>& volumes = app->volumes().volumes();
    const MountedTable& mounted = app->volumes().mounted();

    // m_chosen is a copy of the chosen volume as of this refresh. It becomes empty when the
    // model's drive is no longer listed, even though the model still holds that drive's id.
    m_chosen.reset();
    for (const Volume& volume : volumes) {
        if (model.volumeID() && volume.id == *model.volumeID()) {
            m_chosen = volume;
            break;
        }
    }

    const qint64 incoming = model.incomingBytes();
    QList<DriveCardRow> drives;
    for (const Volume& volume : volumes) {
        DriveCardRow row;
        row.volume = volume;
        row.isSelected = m_chosen && m_chosen->id == volume.id;
        row.isBusy = row.isSelected && model.isRunning();
        // A drive that reports no capacity keeps its default fractions, as there is nothing to
        // divide by. Otherwise the incoming part is cut to what the used part leaves: with 1000
        // bytes in total, 250 free and 400 incoming, used is 0.75 and incoming 0.25 rather than
        // 0.4.
        if (volume.totalBytes >= 1) {
            const double total = double(volume.totalBytes);
            row.usedFraction = std::clamp(1.0 - double(volume.availableBytes) / total, 0.0, 1.0);
            if (row.isSelected)
                row.incomingFraction = std::min(double(incoming) / total, 1.0 - row.usedFraction);
        }
        row.freeText = cardText::byteCount(volume.availableBytes) + QStringLiteral(" free of ")
            + cardText::byteCount(volume.totalBytes);
        drives.append(row);
    }
    m_drives->setItems(drives);

    QList<CandidateRow> candidates;
    QList<OffloadedRow> offloaded;
    QList<RestoreRow> restores;
    // The fractions for the next refresh, gathered anew so that a project without progress drops
    // out and its next run starts from zero. While progress lasts, the last shown value is the
    // floor: after 600 of 1000 bytes, a total grown to 1500 would give 0.4, but the bar stays at
    // 0.6.
    QHash<QUuid, double> shownFractions;
    for (const Project& project : app->state().projects) {
        const QColor color = design::projectColor(project.colorIndex);
        // Independent of the lists below: a project with an undo record appears here and also as
        // either offloaded or a candidate.
        if (model.undoRecords().contains(project.id)) {
            restores.append({project.id, project.name, model.failures().value(project.id),
                model.restoring() == project.id, model.interruptedTextOf(project.id)});
        }
        if (project.offloaded) {
            OffloadedRow row {project.id, project.name, color, {}, model.finished().contains(project.id)};
            // The date is turned to local time before the day is taken, so an offload at 23:30 UTC
            // shows the following day at UTC+2.
            row.whereLine = QStringLiteral("On ") + project.offloaded->volumeName + QStringLiteral(" since ")
                + QLocale().toString(project.offloaded->date.toLocalTime().date(), QStringLiteral("d MMM"));
            offloaded.append(row);
            continue;
        }
        CandidateRow row;
        row.id = project.id;
        row.name = project.name;
        row.color = color;
        row.folder = withTilde(project.rootPath);
        const ProjectLocation location = projectLocation(project, mounted);
        row.missingDrive = location.driveName();
        const auto size = model.sizes().find(project.id);
        // A size absent from the model is passed as no value, which keeps "not measured" apart
        // from a measured zero.
        row.sizeText = sizeText(size == model.sizes().end() ? std::nullopt : std::optional(*size),
            !location.isAvailable());
        row.isSelected = model.selected().contains(project.id);
        const auto progress = model.progress().find(project.id);
        if (progress != model.progress().end()) {
            row.hasProgress = true;
            // The engine's bytes only grow, but a file found changed is counted again: the bar
            // holds where it was rather than jump back.
            row.fraction = std::max(offloadFraction(*progress), m_shownFractions.value(project.id, 0.0));
            shownFractions.insert(project.id, row.fraction);
            row.status = offloadStatusText(*progress);
        } else {
            // A failure shows only while the project has no progress, so an earlier message
            // doesn't stand beside a running bar.
            row.failure = model.failures().value(project.id);
        }
        candidates.append(row);
    }
    m_shownFractions = shownFractions;
    m_candidates->setItems(candidates);
    m_offloaded->setItems(offloaded);
    m_restores->setItems(restores);
    emit changed();
}

QString OffloadPage::destinationText() const
{
    if (!m_model || !m_model->destination())
        return QStringLiteral("Choose a folder");
    return m_chosen ? destinationLabel(*m_model->destination(), *m_chosen) : *m_model->destination();
}

// Opens the picker one level above the current destination, so that the folder itself is in view:
// "/mnt/disk/a/b" opens "/mnt/disk/a". A destination that is unset, is the drive's root or lies
// outside the drive opens the root.
QUrl OffloadPage::pickerFolder() const
{
    if (!m_chosen)
        return {};
    const QString root = cleanPath(m_chosen->url);
    const QString destination
        = m_model && m_model->destination() ? cleanPath(*m_model->destination()) : QString();
    const bool below = !destination.isEmpty() && destination != root && isPathWithin(destination, root);
    return QUrl::fromLocalFile(below ? parentFolder(destination) : root);
}

bool OffloadPage::showsCreateHint() const
{
    return m_candidates->items().isEmpty() && m_model && m_model->finished().isEmpty();
}

qint64 OffloadPage::knownIncomingBytes() const
{
    return m_model ? m_model->incomingBytes() : 0;
}

// Empty unless there are a model, a chosen drive and a selection; shortageText relies on this.
QString OffloadPage::summaryText() const
{
    if (!m_model || !m_chosen || m_model->selectedCount() == 0)
        return {};
    const int count = m_model->selectedCount();
    return QString::number(count) + (count == 1 ? QStringLiteral(" project") : QStringLiteral(" projects"))
        + QStringLiteral(" · ") + cardText::byteCount(knownIncomingBytes()) + QStringLiteral(" → ")
        + m_chosen->name;
}

QString OffloadPage::shortageText() const
{
    // A non-empty summary proves that m_model and m_chosen are set, so m_chosen can be read here
    // without its own test. The total counts known sizes only, so a shortage can show before
    // measuring is complete.
    if (summaryText().isEmpty() || knownIncomingBytes() < m_chosen->availableBytes)
        return {};
    return QStringLiteral("Not enough space: ") + cardText::byteCount(m_chosen->availableBytes)
        + QStringLiteral(" free.");
}

QString OffloadPage::freedText() const
{
    if (!m_model || m_model->freedBytes() <= 0 || m_model->isRunning())
        return {};
    return QStringLiteral("Freed ") + cardText::byteCount(m_model->freedBytes()) + QStringLiteral(" on this computer");
}

// True only when each selected project has a known size and their sum is strictly below the free
// space; a sum equal to the free space does not fit.
bool OffloadPage::fits() const
{
    if (!m_model || !m_chosen)
        return false;
    // A size not measured yet is unknown, not nothing.
    for (const QUuid& id : m_model->selected()) {
        if (!m_model->sizes().contains(id))
            return false;
    }
    return knownIncomingBytes() < m_chosen->availableBytes;
}

// m_startWhenMeasured is part of the test so that a second press does nothing while an earlier one
// still waits for its sizes.
bool OffloadPage::canOffload() const
{
    return m_model && m_model->selectedCount() > 0 && !m_model->isRunning() && !m_model->restoring()
        && m_model->destination() && fits() && !m_startWhenMeasured;
}

// The pointer leads into the list's current rows, so use it before anything calls refresh, which
// replaces them. Callers also use a null result to tell that a project is no longer a candidate.
const CandidateRow* OffloadPage::candidate(const QUuid& id) const
{
    for (const CandidateRow& row : m_candidates->items()) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// Falls back to the first listed drive when none is chosen or the chosen one has gone. During a
// run the choice is left as it is.
void OffloadPage::syncSelectedDrive()
{
    AppModel* app = this->app();
    if (!app || m_model->isRunning() || m_chosen)
        return;
    const QList<Volume>& volumes = app->volumes().volumes();
    if (volumes.isEmpty())
        return;
    selectDrive(volumes.first().id);
}

void OffloadPage::selectDrive(const QString& volumeID)
{
    AppModel* app = this->app();
    if (!app || m_model->isRunning())
        return;
    for (const Volume& volume : app->volumes().volumes()) {
        if (volume.id == volumeID) {
            m_model->setVolumeID(volume.id);
            // The destination changes together with the drive, because a folder kept from the
            // previous drive would not be on this one. An id that matches no listed volume changes
            // neither.
            m_model->setDestination(app->drives().offloadDestination(volume));
            return;
        }
    }
}

void OffloadPage::toggleSelection(const QString& projectID)
{
    if (!m_model || m_model->isRunning())
        return;
    const QUuid id = stored::uuidFromText(projectID);
    const CandidateRow* row = candidate(id);
    if (!row)
        return;
    QSet<QUuid> selected = m_model->selected();
    if (selected.contains(id))
        selected.remove(id);
    else if (row->missingDrive.isEmpty())
        selected.insert(id);
    else
        return; // a project on a drive that isn't here can be let go, never taken
    m_model->setSelected(selected);
}

void OffloadPage::chooseDestination(const QUrl& folder)
{
    if (!m_model || !m_chosen || !folder.isLocalFile() || m_model->isRunning())
        return;
    takeDestination(*m_chosen, QDir::cleanPath(folder.toLocalFile()));
}

// Accepts a picked folder only if it lies on the given drive. The arguments are taken by value
// because the coroutine goes on after its caller has returned, and the drive remains the one that
// was chosen when the folder was picked.
QCoro::Task<> OffloadPage::takeDestination(Volume drive, QString path)
{
    const QPointer self(this);
    const auto check = [path] { return volumeInfo(path); };
    const std::optional<VolumeInfo> volume = co_await inBackground(check);
    if (!self || !m_model || !app())
        co_return;
    // An unreadable volume or one without an identifier can't be shown to be the chosen drive, so
    // it is refused like a folder on another drive, and the previous destination stays.
    if (!volume || volume->uuid.isEmpty() || volume->uuid != drive.id) {
        app()->setAccessProblem(QStringLiteral("Choose a folder on ") + drive.name + QLatin1Char('.'));
        co_return;
    }
    m_model->setDestination(path);
    app()->drives().setOffloadDestination(path, drive);
}

void OffloadPage::startOffload()
{
    if (!canOffload())
        return;
    // Set before queueing, because measureQueued may run to its end at once if no id needs a wait;
    // it would then finish without seeing the request.
    m_startWhenMeasured = true;
    // Known sizes are measured again too, as files may have changed since. The run itself is
    // started by measureQueued.
    queueMeasuring(QList<QUuid>(m_model->selected().begin(), m_model->selected().end()), true);
    emit changed();
}

void OffloadPage::stopOffload()
{
    if (m_model)
        m_model->stop();
}

void OffloadPage::undoOffload(const QString& projectID)
{
    if (m_model && !m_model->isRunning() && !m_model->restoring())
        m_model->undoOffloadOf(projectID);
}

void OffloadPage::finishOffload(const QString& projectID)
{
    if (m_model)
        m_model->finishInterrupted(QUuid::fromString(projectID));
}

// Marks an offloaded project as back, in two steps: checkBack looks into its folder and either
// confirms at once or has the user asked first. Ids of projects that aren't offloaded are ignored.
void OffloadPage::requestBack(const QString& projectID)
{
    AppModel* app = this->app();
    if (!app)
        return;
    const QUuid id = stored::uuidFromText(projectID);
    for (const Project& project : app->state().projects) {
        if (project.id == id && project.offloaded) {
            checkBack(id, project.rootPath, project.name);
            return;
        }
    }
}

QCoro::Task<> OffloadPage::checkBack(QUuid projectID, QString folder, QString name)
{
    const QPointer self(this);
    const auto check = [folder] { return isMissingOrEmpty(folder); };
    const bool missingOrEmpty = co_await inBackground(check);
    if (!self)
        co_return;
    // A folder that holds something needs no question. A missing or empty one suggests that the
    // files aren't back yet, so only the signal goes out and the project stays offloaded until
    // confirmBack is called.
    if (missingOrEmpty)
        emit askBack(idText(projectID), name);
    else
        confirmBack(idText(projectID));
}

void OffloadPage::confirmBack(const QString& projectID)
{
    if (AppModel* app = this->app())
        app->drives().clearOffloaded(stored::uuidFromText(projectID));
}

void OffloadPage::remeasure()
{
    QList<QUuid> ids;
    for (const CandidateRow& row : m_candidates->items())
        ids.append(row.id);
    queueMeasuring(ids, true);
}

// Adds projects to the measuring queue. With `again`, known sizes are measured anew and the ids go
// to the front: [A, B] asked for [B, C] becomes [B, C, A]. Without it, ids already measured or
// waiting are skipped and the rest go to the end, giving [A, B, C].
void OffloadPage::queueMeasuring(const QList<QUuid>& ids, bool again)
{
    if (!m_model)
        return;
    QList<QUuid> front;
    for (const QUuid& id : ids) {
        const CandidateRow* row = candidate(id);
        if (!row || !row->missingDrive.isEmpty())
            continue; // never measured while its drive is away
        if (!again && (m_model->sizes().contains(id) || m_pending.contains(id)))
            continue;
        // Takes out the earlier place of an id that now moves to the front, so that its folder
        // isn't measured twice.
        m_pending.removeAll(id);
        front.append(id);
    }
    // Asked-for sizes go first: a run waits for them.
    m_pending = again ? front + m_pending : m_pending + front;
    // One loop at a time: a loop already under way reads m_pending afresh on each turn and will
    // reach the new ids.
    if (!m_measuring)
        measureQueued();
    else if (!front.isEmpty())
        emit changed();
}

// Measures the queued folders one after another, then starts the run if one was requested. The
// outer loop is there because ids can be queued during the wait for the drives' free space, and
// these must be measured before the run is judged.
QCoro::Task<> OffloadPage::measureQueued()
{
    const QPointer self(this);
    m_measuring = true;
    emit changed();
    do {
        while (!m_pending.isEmpty()) {
            const QUuid id = m_pending.takeFirst();
            // The project is looked up now rather than when it was queued, since by its turn it
            // may have been removed or offloaded, or its drive may have gone. The folder then
            // stays empty and the id is dropped.
            QString folder;
            for (const Project& project : app()->state().projects) {
                if (project.id == id && !project.offloaded
                    && projectLocation(project, app()->volumes().mounted()).isAvailable())
                    folder = project.rootPath;
            }
            if (folder.isEmpty())
                continue;
            const auto measure = [folder] { return folderAllocatedSize(folder); };
            const qint64 bytes = co_await inBackground(measure);
            if (!self || !m_model)
                co_return;
            // Copied after the wait, so that sizes set in the meantime are not overwritten by an
            // older table.
            QHash<QUuid, qint64> sizes = m_model->sizes();
            // A project that left while it was measured keeps no size.
            if (candidate(id) && sizes.value(id, -1) != bytes) {
                sizes.insert(id, bytes);
                m_model->setSizes(sizes);
            }
        }
        if (m_startWhenMeasured) {
            // The space the run needs is compared with what the drive has free now.
            co_await app()->volumes().refreshInBackground();
            if (!self || !m_model)
                co_return;
        }
    } while (!m_pending.isEmpty());
    // No wait lies between the loop's last test and this line, so no id can be queued in between
    // and be left without a loop to measure it.
    m_measuring = false;
    if (m_startWhenMeasured) {
        m_startWhenMeasured = false;
        // Everything is tested again because the selection, the drive or the sizes may have
        // changed since the request. If the projects no longer fit, the request is dropped and the
        // user has to ask again.
        if (fits() && m_chosen && m_model->destination() && !m_model->isRunning() && !m_model->restoring())
            m_model->start(*m_chosen);
    }
    emit changed();
}
