// Commands that change the deck without moving a file: skip and split, the grid selection and the
// preview.

#include "engine/TriageModel.h"

#include "app/AppModel.h"

// Reorders and breaks up cards in the queue and keeps the grid's selection and the preview in step
// with it. skip sends the front card to the back and records a history entry without steps, which
// undo reverses in the deck alone. split puts a card's pieces where the card was and remembers
// their files. Selection rests on m_selection and m_anchorForSelection, and a changed queue is
// followed by queueEdited.
void TriageModel::skip()
{
    if (m_isGrid || queue().size() < 2)
        return;
    setPendingProjectID(std::nullopt);
    const FileItem front = queue().first();
    moveCard(0, queue().size() - 1);
    queueEdited();
    const QString summary = QStringLiteral("Skipped ") + front.title();
    pushHistory({MoveRecord {QUuid::createUuid(), m_timing.now(), summary, {}}, front, FlightAnchor::deck(),
        false, true, {}, std::nullopt, {}});
}

void TriageModel::split(const std::optional<QList<FileItem>>& cards)
{
    static const QString symbol = QStringLiteral("square.stack.3d.up.slash");
    QList<FileItem> groups;
    for (const FileItem& card : cards ? *cards : targets()) {
        if (!card.companions.isEmpty())
            groups.append(card);
    }
    if (groups.isEmpty()) {
        setToast(Toast::make(QStringLiteral("Nothing grouped here to split"), symbol, true));
        return;
    }
    setPendingProjectID(std::nullopt);

    QSet<QString> selection = m_selection;
    int pieceCount = 0;
    int batches = 0;
    for (const FileItem& group : std::as_const(groups)) {
        // A batch falls apart into its member cards, and a group among them stays whole. That is
        // why the files of a batch are remembered apart from those of a split group.
        const QList<FileItem> pieces = group.isBatch ? group.companions : group.members();
        QSet<QString>& remembered = group.isBatch ? m_unbatchedIDs : m_splitIDs;
        for (const FileItem& member : group.members())
            remembered.insert(member.url);
        // Looked up for each card because earlier splits shift the rest: once the card at 0 has
        // become three, the one that was at 1 is found at 3.
        if (const auto position = m_deck.indexOf(group.url)) {
            removeCardAt(*position);
            insertCards(*position, pieces);
        }
        if (m_isGrid) {
            for (const FileItem& piece : pieces)
                selection.insert(piece.url);
        }
        pieceCount += int(pieces.size());
        batches += group.isBatch ? 1 : 0;
    }
    queueEdited();
    setSelection(selection);
    bump(FlightAnchor::deck());
    if (m_app)
        m_app->projects().noteBatchesHandled(batches);
    setToast(Toast::make(QStringLiteral("Split into %1 cards").arg(pieceCount), symbol, false));
}

void TriageModel::splitCard(const QString& url)
{
    if (const auto card = queuedCard(url))
        split(QList<FileItem> {*card});
}

// A range adds every card between the anchor and this one, in either direction: from 5 to 2 it
// adds 2, 3, 4 and 5. Without a range, or when either end isn't in the deck, the card is toggled.
void TriageModel::extendSelection(const QString& url, bool range)
{
    QSet<QString> selection = m_selection;
    const auto position = [&](const QString& wanted) { return m_deck.indexOf(wanted).value_or(-1); };
    const qsizetype from = range && m_anchorForSelection ? position(*m_anchorForSelection) : -1;
    const qsizetype to = from >= 0 ? position(url) : -1;
    if (from >= 0 && to >= 0) {
        for (qsizetype index = std::min(from, to); index <= std::max(from, to); ++index)
            selection.insert(queue()[index].url);
    } else if (!selection.remove(url)) {
        selection.insert(url);
    }
    setSelection(selection);
    // Moves with each call, even when the card was just deselected, so the next range starts here.
    m_anchorForSelection = url;
}

void TriageModel::selectAll()
{
    if (!m_isGrid)
        return;
    QSet<QString> all;
    for (const FileItem& card : queue())
        all.insert(card.url);
    setSelection(all);
}

// Closes an open preview first. Otherwise it opens the front card, or in the grid the first
// selected one, and does nothing if there is none.
void TriageModel::togglePreview()
{
    if (m_previewURL) {
        setPreviewURL(std::nullopt);
        return;
    }
    if (!m_isGrid) {
        if (!queue().isEmpty())
            openPreview(queue().first());
        return;
    }
    if (const auto first = firstSelectedIndex())
        openPreview(queue()[*first]);
}

void TriageModel::openPreview(const FileItem& card)
{
    QStringList urls;
    for (const FileItem& member : card.members())
        urls.append(member.url);
    setPreviewList(urls);
    setPreviewURL(card.url);
}

void TriageModel::openPreview(const QString& url)
{
    if (const auto card = queuedCard(url))
        openPreview(*card);
}
