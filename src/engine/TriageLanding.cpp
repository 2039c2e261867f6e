// What happens when a card lands, when a file operation fails, and when the source is clear.

#include "engine/TriageModel.h"

#include "app/AppModel.h"
#include "motion/Feedback.h"
#include "platform/Failure.h"
#include "platform/FreeMemory.h"

// Works on a copy of the flight list and hands it back through the setter. An ID that matches no
// flight ends at the check below, so a repeated call for the same flight counts nothing twice.
void TriageModel::land(const QUuid& flightID)
{
    QList<Flight> flights = this->flights();
    std::optional<Flight> landed;
    flights.removeIf([&](const Flight& flight) {
        if (flight.id != flightID)
            return false;
        landed = flight;
        return true;
    });
    setFlights(flights);
    if (!landed)
        return;
    // The last card down: what the flights drew with can go back to the system.
    if (flights.isEmpty())
        FreeMemory::releaseSoon();
    // A returning card only leaves the returning set: it adds nothing to the tally, plays no
    // feedback and does not test for a clear source.
    if (landed->isReturn) {
        QSet<QString> returning = m_returningIDs;
        returning.remove(landed->item.url);
        setReturningIDs(returning);
        return;
    }

    bump(landed->target);
    // The bump goes to the place the card flew to, but the count may be credited to a different
    // anchor.
    const FlightAnchor anchor = landed->countsAt.value_or(landed->target);
    QList<QString> urls;
    for (const FileItem& member : landed->item.members())
        urls.append(member.url);
    LandingTally tally = m_tally;
    const int counted = tally.record(urls, anchor);
    setTally(tally);
    if (counted > 0) {
        if (anchor.kind == FlightAnchor::Kind::slot) {
            QHash<QUuid, QList<FileItem>> landings = m_recentLandings;
            QList<FileItem>& recent = landings[anchor.projectID];
            recent.append(landed->item);
            // Keeps the newest three cards: with four in the list, mid(1) drops the oldest.
            if (recent.size() > 3)
                recent = recent.mid(recent.size() - 3);
            setRecentLandings(landings);
        }
        if (anchor.kind == FlightAnchor::Kind::trash)
            playTrashFeedback();
        else
            playLandFeedback(slotNumber(anchor), m_streak);
    }
    // Runs even when nothing was counted, because this flight may have been the last thing holding
    // the sitting open.
    finishSittingIfClear();
}

void TriageModel::finishSittingIfClear()
{
    // The sitting ends only when no card is queued, no file is moving and no flight is in the air.
    // Requiring a handled count above zero keeps a source that had nothing to handle from
    // producing a receipt.
    if (!queue().isEmpty() || !m_movingIDs.isEmpty() || !flights().isEmpty() || handledCount() <= 0)
        return;
    QList<SittingSummary::Entry> entries;
    for (const HistoryEntry& entry : history()) {
        if (!entry.isSkip && !entry.recoveryOnly && entry.record.date >= m_sittingStart)
            entries.append(entry.summaryEntry());
    }
    // The receipt is built before the count is raised, so both get the same number: with 2 cleared
    // so far, each becomes 3.
    setReceipt(Receipt(SittingSummary(entries), m_timing.now(), m_clearedCount + 1));
    setClearedCount(m_clearedCount + 1);

    QList<int> slotNumbers;
    // A project can stay in the hash with a count of zero, since addFiled lowers counts without
    // removing keys.
    for (auto it = m_filedCounts.constBegin(); it != m_filedCounts.constEnd(); ++it) {
        if (it.value() <= 0)
            continue;
        if (const auto number = slotNumber(FlightAnchor::slot(it.key())))
            slotNumbers.append(*number);
    }
    // QHash iterates in no defined order, so the numbers are sorted before playback.
    std::sort(slotNumbers.begin(), slotNumbers.end());
    playClearFeedback(slotNumbers);
}

// Gives the project's position among the slotted projects, counted from 1. The result is empty for
// other anchor kinds, without an app model, or when the project holds no slot.
std::optional<int> TriageModel::slotNumber(const FlightAnchor& anchor) const
{
    if (anchor.kind != FlightAnchor::Kind::slot || !m_app)
        return std::nullopt;
    const QList<Project> slotted = m_app->projects().slotProjects();
    for (qsizetype index = 0; index < slotted.size(); ++index) {
        if (slotted[index].id == anchor.projectID)
            return int(index) + 1;
    }
    return std::nullopt;
}

// No flight back: the card's outward flight finishes, and its landing no longer counts the file.
void TriageModel::moveFailed(
    const FileItem& item, const Failure& failure, bool stillThere, const std::optional<FileItem>& now)
{
    takeBackLandings({item.url});

    // A rescan may have queued the file already, alone or inside a group or batch; showing it twice
    // would let one file be filed twice.
    if (!m_deck.indexHolding(item.url) && stillThere) {
        // The card goes to the front of the queue, using the file's current state when the caller
        // supplied one.
        insertCards(0, {now.value_or(item)});
        queueEdited();
    }
    playProblemFeedback();
    setToast(Toast::make(failure.message(), QStringLiteral("exclamationmark.triangle"), true));
}

void TriageModel::takeBackLandings(const QList<QString>& urls)
{
    LandingTally tally = m_tally;
    tally.takeBack(urls);
    setTally(tally);
    forgetRecentLandings(urls);
}

// A group card is dropped as soon as one of its members is in the list, even if its other members
// stayed filed.
void TriageModel::forgetRecentLandings(const QList<QString>& urls)
{
    const QSet<QString> gone(urls.cbegin(), urls.cend());
    QHash<QUuid, QList<FileItem>> landings = m_recentLandings;
    for (QList<FileItem>& cards : landings) {
        cards.removeIf([&](const FileItem& card) {
            const QList<FileItem> members = card.members();
            return std::any_of(members.cbegin(), members.cend(),
                [&](const FileItem& member) { return gone.contains(member.url); });
        });
    }
    setRecentLandings(landings);
}

void TriageModel::removeMoving(const QList<FileItem>& files)
{
    QSet<QString> moving = m_movingIDs;
    for (const FileItem& file : files)
        moving.remove(file.url);
    setMovingIDs(moving);
}

void TriageModel::addFiled(const QUuid& projectID, int files)
{
    QHash<QUuid, int> counts = m_filedCounts;
    // A negative number of files takes filings back, and the floor stops at zero: 2 filed and -3
    // gives 0. An unknown project starts from 0.
    counts[projectID] = std::max(0, counts.value(projectID) + files);
    setFiledCounts(counts);
}
