#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DirectoryWatcher;
class TriageModel;
struct DirectoryChanges;
namespace SourceScanner {
class Listing;
}

// Keeps a sorting model's deck in step with its folder: the first scan, rescans on request, the
// folder watcher and what it reports, and whether a scan is under way or failed. It owns the
// folder's listing; the model owns the deck and merges each scan into it (TriageModel::applyScan).
//
// A part of its model (its child), on the main thread. Scans read the folder through inBackground
// and drop their result when a newer scan has started or the scanner is gone.
class TriageScanner : public QObject
{
    Q_OBJECT

public:
    explicit TriageScanner(TriageModel& model);
    ~TriageScanner() override;

    bool isLoading() const { return m_isLoading; }
    void setLoading(bool loading);
    bool isScanning() const { return m_isScanning; }
    void setScanning(bool scanning);
    const std::optional<QString>& scanError() const { return m_scanError; }
    void setScanError(const std::optional<QString>& error);
    const QUuid& scanGeneration() const { return m_scanGeneration; }
    bool isStarted() const { return m_isStarted; }
    void setStarted(bool started) { m_isStarted = started; }
    bool isWatching() const { return m_watcher != nullptr; }

    // `start` runs the first scan once in the model's life.
    QCoro::Task<> start();
    QCoro::Task<> rescan(bool resetBatches);
    // A rescan shortly after the last of a burst of folder changes.
    void scheduleRescan();
    // What the watcher reported: shortly after the last of a burst, only the names it gave are
    // read again, and the cards are made again only when one of them changes the deck.
    void folderChanged(const DirectoryChanges& changes);
    // A file the model moved away and no card holds: the listing lets it go, so that the watcher's
    // report of it changes nothing.
    void forgetFile(const QString& url);

signals:
    void isLoadingChanged();
    void isScanningChanged();
    void scanErrorChanged();

private:
    QCoro::Task<> runRescan(bool resetBatches, std::optional<quint64> debounce);
    QCoro::Task<> runUpdate(quint64 ticket);
    // Makes the cards again from the listing and merges them into the deck while `current` holds.
    QCoro::Task<bool> remakeCards(std::function<bool()> current);

    TriageModel& m_model;
    bool m_isLoading = true;
    bool m_isScanning = false;
    std::optional<QString> m_scanError;
    QUuid m_scanGeneration = QUuid::createUuid();
    bool m_isStarted = false;
    std::unique_ptr<DirectoryWatcher> m_watcher;
    QTimer m_rescanDelay;
    quint64 m_rescanTicket = 0; // raised by each folder change; a debounced scan of an older one is dropped
    // The folder as the last scan listed it, kept up to date by the watcher's names; none until a
    // scan has listed it, and after a failed one.
    std::unique_ptr<SourceScanner::Listing> m_listing;
    QSet<QByteArray> m_changedNames; // reported, not read yet
    bool m_needsFullRescan = false; // the watcher's names can't tell what changed
    bool m_deckBehindListing = false; // a change to the listing is not in the deck yet
    int m_fullScans = 0; // under way
    bool m_showsPart = false; // the deck holds the first part of the folder's listing only
};
