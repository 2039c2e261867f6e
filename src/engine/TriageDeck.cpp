// Commands that change the deck without moving a file: skip and split, the grid selection and the
// preview.

#include "engine/TriageModel.h"

#include "app/AppModel.h"

void TriageModel::skip()
{
    if (m_isGrid || m_queue.size() < 2)
        return;
    setPendingProjectID(std::nullopt);
    QList<FileItem> queue = m_queue;
    const FileItem front = queue.takeFirst();
    queue.append(front);
    setQueue(queue);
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

    QList<FileItem> queue = m_queue;
    QSet<QString> selection = m_selection;
    int pieceCount = 0;
    int batches = 0;
    for (const FileItem& group : std::as_const(groups)) {
        const QList<FileItem> pieces = group.isBatch ? group.companions : group.members();
        QSet<QString>& remembered = group.isBatch ? m_unbatchedIDs : m_splitIDs;
        for (const FileItem& member : group.members())
            remembered.insert(member.url);
        const auto found = std::find_if(
            queue.cbegin(), queue.cend(), [&](const FileItem& queued) { return queued.url == group.url; });
        if (found != queue.cend()) {
            const qsizetype position = found - queue.cbegin();
            queue.remove(position);
            for (qsizetype index = 0; index < pieces.size(); ++index)
                queue.insert(position + index, pieces[index]);
        }
        if (m_isGrid) {
            for (const FileItem& piece : pieces)
                selection.insert(piece.url);
        }
        pieceCount += int(pieces.size());
        batches += group.isBatch ? 1 : 0;
    }
    setQueue(queue);
    setSelection(selection);
    bump(FlightAnchor::deck());
    if (m_app)
        m_app->noteBatchesHandled(batches);
    setToast(Toast::make(QStringLiteral("Split into %1 cards").arg(pieceCount), symbol, false));
}

void TriageModel::splitCard(const QString& url)
{
    if (const auto card = queuedCard(url))
        split(QList<FileItem> {*card});
}

void TriageModel::extendSelection(const QString& url, bool range)
{
    QSet<QString> selection = m_selection;
    const auto position = [&](const QString& wanted) -> qsizetype {
        for (qsizetype index = 0; index < m_queue.size(); ++index) {
            if (m_queue[index].url == wanted)
                return index;
        }
        return -1;
    };
    const qsizetype from = range && m_anchorForSelection ? position(*m_anchorForSelection) : -1;
    const qsizetype to = from >= 0 ? position(url) : -1;
    if (from >= 0 && to >= 0) {
        for (qsizetype index = std::min(from, to); index <= std::max(from, to); ++index)
            selection.insert(m_queue[index].url);
    } else if (!selection.remove(url)) {
        selection.insert(url);
    }
    setSelection(selection);
    m_anchorForSelection = url;
}

void TriageModel::selectAll()
{
    if (!m_isGrid)
        return;
    QSet<QString> all;
    for (const FileItem& card : std::as_const(m_queue))
        all.insert(card.url);
    setSelection(all);
}

void TriageModel::togglePreview()
{
    if (m_previewURL) {
        setPreviewURL(std::nullopt);
        return;
    }
    for (const FileItem& card : std::as_const(m_queue)) {
        if (!m_isGrid || m_selection.contains(card.url)) {
            openPreview(card);
            return;
        }
    }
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
