/*
 * Turns a card into the plain values that its views draw. CardFace::of fills them in one pass and
 * keeps the card itself, from which the tooltips later build their name lists. Batches also get a
 * summary and a contact sheet, whose layout comes from contactSheetPlan. CardMemberList serves the
 * files of an opened card as a flat list model and makes each text when a view asks for it.
 */
#include "cards/CardFace.h"

#include "cards/CardGeometry.h"
#include "cards/CardText.h"
#include "cards/DesignPalette.h"
#include "platform/NativePath.h"

namespace {

SheetTile tileOf(const FileItem& file)
{
    return {file.url, fileKind::rawValue(file.kind)};
}

ContactSheetFace sheetOf(const FileItem& card)
{
    const cards::ContactSheetPlan plan = cards::contactSheetPlan(card);
    ContactSheetFace sheet;
    if (plan.first) {
        sheet.hasFirst = true;
        sheet.first = tileOf(*plan.first);
    }
    for (const QList<FileItem>& row : plan.rows) {
        SheetRow tiles;
        for (const FileItem& file : row)
            tiles.tiles.append(tileOf(file));
        sheet.rows.append(tiles);
    }
    // Without an overflow tile the URL is empty, as QML has no optional to receive.
    sheet.overflowURL = plan.overflowURL.value_or(QString());
    sheet.overflowCount = plan.overflowCount;
    return sheet;
}

QString memberDetail(const FileItem& file)
{
    // A file of unknown size shows its kind alone, without the separator.
    QString detail = fileKind::displayName(file.kind);
    if (file.size)
        detail += QStringLiteral(" · ") + cardText::byteCount(*file.size);
    return detail;
}

} // namespace

CardFace CardFace::of(const FileItem& card)
{
    CardFace face;
    // Set before anything else, since companionsTooltip below reads it; equality of two faces also
    // compares just this card.
    face.m_card = card;
    face.url = card.url;
    face.name = card.displayName();
    face.kind = fileKind::rawValue(card.kind);
    face.kindName = fileKind::displayName(card.kind);
    face.kindSymbol = fileKind::symbol(card.kind);
    face.kindTint = design::kindTint(card.kind);
    face.isBatch = card.isBatch;
    face.title = cardText::batchTitle(card);
    // Tests whether a size is known, not its value: a file of zero bytes still gets a text.
    face.sizeText = card.size ? cardText::byteCount(*card.size) : QString();
    face.domain = card.originDomain.value_or(QString());
    face.addedDate = card.addedDate.value_or(QDateTime());
    face.isDuplicate = card.duplicateOf.has_value();
    // duplicateOf holds a whole path; only its last part is shown.
    face.duplicateName = card.duplicateOf ? displayText(lastPathComponent(*card.duplicateOf)) : QString();
    face.companionCount = int(card.companions.size());
    if (!card.isBatch && !card.companions.isEmpty())
        face.companionsText = QStringLiteral("With ") + face.companionsTooltip();
    face.memberCount = int(card.memberCount());
    face.liveFace = LiveFaces::kindFor(card);
    // For a single file or a group these keep their defaults: an empty summary and a sheet without
    // a first tile.
    if (card.isBatch) {
        face.summary = cardText::batchSummary(card);
        face.sheet = sheetOf(card);
    }
    return face;
}

QString CardFace::membersTooltip() const
{
    return cardText::namesList(cardText::fileNames(m_card.members()));
}

QString CardFace::companionsTooltip() const
{
    return cardText::namesList(cardText::fileNames(m_card.companions));
}

CardMemberList::CardMemberList(QList<FileItem> members, QObject* parent)
    : QAbstractListModel(parent)
    , m_members(std::move(members))
{ }

int CardMemberList::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_members.size());
}

QVariant CardMemberList::data(const QModelIndex& index, int role) const
{
    // Turns away an invalid index, one of another model and a row past the end, so the row used
    // below lies within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FileItem& member = m_members[index.row()];
    switch (role) {
    case UrlRole:
        return member.url;
    // Views that ask for the standard display text get the name as well.
    case Qt::DisplayRole:
    case NameRole:
        return member.displayName();
    case KindRole:
        return fileKind::rawValue(member.kind);
    case DetailRole:
        return memberDetail(member);
    default:
        return {};
    }
}

QHash<int, QByteArray> CardMemberList::roleNames() const
{
    // Replaces Qt's default names, so QML delegates see these four and no "display".
    return {{UrlRole, "url"}, {NameRole, "name"}, {KindRole, "kind"}, {DetailRole, "detail"}};
}
