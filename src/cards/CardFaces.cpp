/*
 * Answers what the card views ask about a card, given the model and the card's URL. Lookups go
 * through the model's queue each time, so a card that has left it yields an empty result or no
 * action. Faces are the one thing remembered, in a small cache checked against the queued card;
 * measures, tilts and text fitting are passed on to the card helpers.
 */
#include "cards/CardFaces.h"

#include "app/AppModel.h"
#include "cards/CardGeometry.h"
#include "cards/CardText.h"
#include "cards/FrameStore.h"
#include "engine/TriageModel.h"
#include "model/StoredForm.h"
#include "platform/NativePath.h"

namespace {

// The member of the card with that URL.
std::optional<FileItem> memberOf(TriageModel* model, const QString& cardURL, const QString& fileURL)
{
    if (!model)
        return std::nullopt;
    // Looked up at the moment of the request, so a file that has since left the card is not opened
    // or revealed.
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

CardFace CardFaces::card(TriageModel* model, const QString& url)
{
    const std::optional<FileItem> found = model ? model->queuedCard(url) : std::nullopt;
    if (!found) {
        // The card has left the queue, so its remembered face goes too.
        m_faces.remove(url);
        return {};
    }
    const auto cached = m_faces.constFind(url);
    // Comparing a card with its own unchanged copy is quick: the lists share their data.
    if (cached != m_faces.constEnd() && cached->card() == *found)
        return *cached;
    constexpr qsizetype kept = 32;
    // A miss at 32 faces, whether a new or a changed card, empties the cache and leaves just the
    // face made below; the cost is making the others again when next shown.
    if (m_faces.size() >= kept)
        m_faces.clear();
    const CardFace face = CardFace::of(*found);
    m_faces.insert(url, face);
    return face;
}

CardMemberList* CardFaces::members(TriageModel* model, const QString& url) const
{
    const std::optional<FileItem> found = model ? model->queuedCard(url) : std::nullopt;
    // A missing card gives an empty list, not null. The list has no parent, so its lifetime is up
    // to whoever receives it.
    return new CardMemberList(found ? found->members() : QList<FileItem>(), nullptr);
}

QVariant CardFaces::suggestedRoleNames(TriageModel* model, const QString& url) const
{
    // An invalid value means that there is no suggestion; an empty string means a suggested
    // project whose roles for this card name no folder.
    if (!model)
        return {};
    const std::optional<FileItem> card = model->queuedCard(url);
    if (!card)
        return {};
    const std::optional<Suggestion> suggested = model->suggestion(*card);
    if (!suggested)
        return {};
    QStringList names;
    // Roles without a folder are left out; labels "A" and "B" come back as "A, B".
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
    // An unrecorded count is taken as zero: true with four batches handled, false from the fifth
    // on. Without a model or application the answer above is true.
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

QString CardFaces::elideMiddle(const QString& text, const QFont& font, double width, int lines) const
{
    return cardText::elideMiddle(text, font, width, lines);
}

GridColumns CardFaces::gridLayout(double width) const
{
    const cards::GridLayout layout = cards::gridLayout(width);
    return {layout.columns, layout.columnWidth, layout.leftInset};
}

DeckLean CardFaces::pendingLean(FrameStore* frames, TriageModel* model, bool still) const
{
    // No lean when stillness is asked for, in the grid, or with no project pending; the last test
    // also guards the dereference below.
    if (still || !frames || !model || model->isGrid() || !model->pendingProjectID())
        return {};
    const std::optional<QRectF> deck = frames->frame(QStringLiteral("deck"));
    const std::optional<QRectF> slot
        = frames->frame(QStringLiteral("slot:") + stored::uuidText(*model->pendingProjectID()));
    // Both rectangles are needed to work out a direction, so the deck stays straight until the
    // frame store knows them.
    if (!deck || !slot)
        return {};
    const cards::Lean lean = cards::pendingLean(*deck, *slot);
    return {lean.offset.x(), lean.offset.y(), lean.angle};
}

void CardFaces::previewFile(TriageModel* model, const QString& cardURL, const QString& fileURL) const
{
    if (const std::optional<FileItem> file = memberOf(model, cardURL, fileURL))
        model->openPreview(*file);
}

void CardFaces::revealFile(TriageModel* model, const QString& cardURL, const QString& fileURL) const
{
    // The model takes a list here, so the one file is wrapped in it.
    if (const std::optional<FileItem> file = memberOf(model, cardURL, fileURL))
        model->revealInFinder(QList<FileItem> {*file});
}
