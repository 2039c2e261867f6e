#include "cards/CardFaces.h"

#include "app/AppModel.h"
#include "cards/CardGeometry.h"
#include "cards/CardText.h"
#include "cards/DesignPalette.h"
#include "cards/FrameStore.h"
#include "engine/TriageModel.h"
#include "model/StoredForm.h"
#include "platform/NativePath.h"

namespace {

QVariantMap fileTile(const FileItem& file)
{
    return {{QStringLiteral("url"), file.url}, {QStringLiteral("kind"), fileKind::rawValue(file.kind)}};
}

QString memberDetail(const FileItem& file)
{
    QString detail = fileKind::displayName(file.kind);
    if (file.size)
        detail += QStringLiteral(" · ") + cardText::byteCount(*file.size);
    return detail;
}

QVariantMap sheetMap(const FileItem& card)
{
    const cards::ContactSheetPlan plan = cards::contactSheetPlan(card);
    QVariantList rows;
    for (const QList<FileItem>& row : plan.rows) {
        QVariantList tiles;
        for (const FileItem& file : row)
            tiles.append(fileTile(file));
        rows.append(QVariant(tiles));
    }
    return {{QStringLiteral("first"), plan.first ? QVariant(fileTile(*plan.first)) : QVariant()},
        {QStringLiteral("rows"), rows}, {QStringLiteral("overflowURL"), plan.overflowURL.value_or(QString())},
        {QStringLiteral("overflowCount"), plan.overflowCount}};
}

// The member of the card with that URL.
std::optional<FileItem> memberOf(TriageModel* model, const QString& cardURL, const QString& fileURL)
{
    if (!model)
        return std::nullopt;
    const std::optional<FileItem> card = model->queuedCard(cardURL);
    if (!card)
        return std::nullopt;
    for (const FileItem& member : card->members()) {
        if (member.url == fileURL)
            return member;
    }
    return std::nullopt;
}

} // namespace

CardFaces* CardFaces::create(QQmlEngine*, QJSEngine*)
{
    return new CardFaces;
}

QVariantMap CardFaces::describe(const FileItem& card)
{
    const QList<FileItem> members = card.members();
    const QStringList companionNames = cardText::fileNames(card.companions);
    QVariantList memberRows;
    for (const FileItem& member : members) {
        memberRows.append(
            QVariantMap {{QStringLiteral("url"), member.url}, {QStringLiteral("name"), member.displayName()},
                {QStringLiteral("kind"), fileKind::rawValue(member.kind)},
                {QStringLiteral("detail"), memberDetail(member)}});
    }
    return {
        {QStringLiteral("url"), card.url},
        {QStringLiteral("name"), card.displayName()},
        {QStringLiteral("kind"), fileKind::rawValue(card.kind)},
        {QStringLiteral("kindName"), fileKind::displayName(card.kind)},
        {QStringLiteral("kindSymbol"), fileKind::symbol(card.kind)},
        {QStringLiteral("kindTint"), design::kindTint(card.kind)},
        {QStringLiteral("isBatch"), card.isBatch},
        {QStringLiteral("title"), cardText::batchTitle(card)},
        {QStringLiteral("sizeText"), card.size ? cardText::byteCount(*card.size) : QString()},
        {QStringLiteral("domain"), card.originDomain.value_or(QString())},
        {QStringLiteral("addedDate"), card.addedDate.value_or(QDateTime())},
        {QStringLiteral("isDuplicate"), card.duplicateOf.has_value()},
        {QStringLiteral("duplicateName"),
            card.duplicateOf ? displayText(lastPathComponent(*card.duplicateOf)) : QString()},
        {QStringLiteral("companionCount"), int(card.companions.size())},
        {QStringLiteral("companionsText"), QStringLiteral("With ") + cardText::namesList(companionNames)},
        {QStringLiteral("companionsTooltip"), cardText::namesList(companionNames)},
        {QStringLiteral("memberCount"), int(members.size())},
        {QStringLiteral("membersTooltip"), cardText::namesList(cardText::fileNames(members))},
        {QStringLiteral("summary"), card.isBatch ? cardText::batchSummary(card) : QString()},
        {QStringLiteral("members"), memberRows},
        {QStringLiteral("sheet"), card.isBatch ? QVariant(sheetMap(card)) : QVariant()},
    };
}

QVariantMap CardFaces::card(TriageModel* model, const QString& url) const
{
    if (!model)
        return {};
    const std::optional<FileItem> found = model->queuedCard(url);
    return found ? describe(*found) : QVariantMap();
}

QVariant CardFaces::suggestedRoleNames(TriageModel* model, const QString& url) const
{
    if (!model)
        return {};
    const std::optional<FileItem> card = model->queuedCard(url);
    if (!card)
        return {};
    const std::optional<Suggestion> suggested = model->suggestion(*card);
    if (!suggested)
        return {};
    QStringList names;
    for (const Role& role : model->rolesForCard(*card, suggested->project)) {
        if (!role.folder.isEmpty())
            names.append(Role::labelForFolder(role.folder));
    }
    return names.join(QStringLiteral(", "));
}

bool CardFaces::teachesSplit(TriageModel* model) const
{
    if (!model || !model->app())
        return true;
    return model->app()->state().batchesHandled.value_or(0) < 5;
}

double CardFaces::deckTilt(const QString& url) const
{
    return cards::deckTilt(url);
}

int CardFaces::deckDepth(int waiting) const
{
    return cards::deckDepthForCount(waiting);
}

QVariantMap CardFaces::gridLayout(double width) const
{
    const cards::GridLayout layout = cards::gridLayout(width);
    return {{QStringLiteral("columns"), layout.columns}, {QStringLiteral("columnWidth"), layout.columnWidth},
        {QStringLiteral("leftInset"), layout.leftInset}};
}

QVariant CardFaces::pendingLean(FrameStore* frames, TriageModel* model, bool reduceMotion) const
{
    if (reduceMotion || !frames || !model || model->isGrid() || !model->pendingProjectID())
        return {};
    const std::optional<QRectF> deck = frames->frame(QStringLiteral("deck"));
    const std::optional<QRectF> slot
        = frames->frame(QStringLiteral("slot:") + stored::uuidText(*model->pendingProjectID()));
    if (!deck || !slot)
        return {};
    const cards::Lean lean = cards::pendingLean(*deck, *slot);
    return QVariantMap {{QStringLiteral("x"), lean.offset.x()}, {QStringLiteral("y"), lean.offset.y()},
        {QStringLiteral("angle"), lean.angle}};
}

void CardFaces::previewFile(TriageModel* model, const QString& cardURL, const QString& fileURL) const
{
    if (const std::optional<FileItem> file = memberOf(model, cardURL, fileURL))
        model->openPreview(*file);
}

void CardFaces::revealFile(TriageModel* model, const QString& cardURL, const QString& fileURL) const
{
    if (const std::optional<FileItem> file = memberOf(model, cardURL, fileURL))
        model->revealInFinder(QList<FileItem> {*file});
}
