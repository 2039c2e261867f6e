#pragma once

#include "cards/LiveFaces.h"
#include "model/FileItem.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One file of a batch's contact sheet: where its picture comes from and its kind's stored name.
struct SheetTile
{
    Q_GADGET
    QML_VALUE_TYPE(sheetTile)
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)

public:
    QString url;
    QString kind = QStringLiteral("other");

    friend bool operator==(const SheetTile&, const SheetTile&) = default;
};

struct SheetTileList
{
    Q_GADGET
    QML_FOREIGN(QList<SheetTile>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(SheetTile)
};

// One row of small tiles under the contact sheet's large first tile.
struct SheetRow
{
    Q_GADGET
    QML_VALUE_TYPE(sheetRow)
    Q_PROPERTY(QList<SheetTile> tiles MEMBER tiles CONSTANT)

public:
    QList<SheetTile> tiles;

    friend bool operator==(const SheetRow&, const SheetRow&) = default;
};

struct SheetRowList
{
    Q_GADGET
    QML_FOREIGN(QList<SheetRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(SheetRow)
};

// A batch's contact sheet: the first file large, up to four more small in rows, the last small
// tile veiled with the count of the files that do not fit.
struct ContactSheetFace
{
    Q_GADGET
    QML_VALUE_TYPE(contactSheetFace)
    Q_PROPERTY(bool hasFirst MEMBER hasFirst CONSTANT)
    Q_PROPERTY(SheetTile first MEMBER first CONSTANT)
    Q_PROPERTY(QList<SheetRow> rows MEMBER rows CONSTANT)
    Q_PROPERTY(QString overflowURL MEMBER overflowURL CONSTANT)
    Q_PROPERTY(int overflowCount MEMBER overflowCount CONSTANT)

public:
    bool hasFirst = false;
    SheetTile first;
    QList<SheetRow> rows;
    QString overflowURL;
    int overflowCount = 0;

    friend bool operator==(const ContactSheetFace&, const ContactSheetFace&) = default;
};

// A card as its faces show it, worked out once per change of the card: only what is drawn, so a
// batch of 50,000 files costs no more to show than a single file. Lists of every member's name,
// wanted only when a tooltip opens, are made when asked for.
struct CardFace
{
    Q_GADGET
    QML_VALUE_TYPE(cardFace)
    Q_PROPERTY(bool isValid READ isValid CONSTANT)
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString kindName MEMBER kindName CONSTANT)
    Q_PROPERTY(QString kindSymbol MEMBER kindSymbol CONSTANT)
    Q_PROPERTY(QColor kindTint MEMBER kindTint CONSTANT)
    Q_PROPERTY(bool isBatch MEMBER isBatch CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString sizeText MEMBER sizeText CONSTANT)
    Q_PROPERTY(QString domain MEMBER domain CONSTANT)
    // Invalid when unknown.
    Q_PROPERTY(QDateTime addedDate MEMBER addedDate CONSTANT)
    Q_PROPERTY(bool isDuplicate MEMBER isDuplicate CONSTANT)
    Q_PROPERTY(QString duplicateName MEMBER duplicateName CONSTANT)
    Q_PROPERTY(int companionCount MEMBER companionCount CONSTANT)
    // "With a, b, and c": a group's other files (empty for a batch, whose face never lists them).
    Q_PROPERTY(QString companionsText MEMBER companionsText CONSTANT)
    Q_PROPERTY(int memberCount MEMBER memberCount CONSTANT)
    Q_PROPERTY(QString summary MEMBER summary CONSTANT)
    Q_PROPERTY(ContactSheetFace sheet MEMBER sheet CONSTANT)
    // What moves over the picture while the card shows its details.
    Q_PROPERTY(LiveFaces::Kind liveFace MEMBER liveFace CONSTANT)

public:
    static CardFace of(const FileItem& card);

    bool isValid() const { return !url.isEmpty(); }
    const FileItem& card() const { return m_card; }
    // Every member's name as one list, and a group's other files'.
    Q_INVOKABLE QString membersTooltip() const;
    Q_INVOKABLE QString companionsTooltip() const;

    QString url;
    QString name;
    QString kind = QStringLiteral("other");
    QString kindName;
    QString kindSymbol;
    QColor kindTint;
    bool isBatch = false;
    QString title;
    QString sizeText;
    QString domain;
    QDateTime addedDate;
    bool isDuplicate = false;
    QString duplicateName;
    int companionCount = 0;
    QString companionsText;
    int memberCount = 0;
    QString summary;
    ContactSheetFace sheet;
    LiveFaces::Kind liveFace = LiveFaces::Kind::None;

    friend bool operator==(const CardFace& a, const CardFace& b) { return a.m_card == b.m_card; }

private:
    FileItem m_card;
};

// The files of one card, for the open card's list: made only when a card is opened, and each
// row's texts only when the row is drawn.
class CardMemberList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by CardFaces.members")

public:
    enum Role {
        UrlRole = Qt::UserRole + 1,
        NameRole,
        KindRole, // the kind's stored name
        DetailRole, // the kind's name and the size: "Image · 12 KB"
    };

    explicit CardMemberList(QList<FileItem> members, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<FileItem> m_members;
};
