/*
 * Reads the inbox into one snapshot of sections, problems and count, which the tray panel shows.
 * On each change of the inbox a new snapshot is read and, if it differs from the last, its
 * sections are marked with what is new before the panel is told. The unmarked snapshot is kept for
 * the next comparison, the marked sections for display.
 */
#include "shell/tray/InboxPanelModel.h"

#include "app/AppModel.h"
#include "app/Inbox.h"
#include "cards/CardText.h"
#include "model/FileKind.h"
#include "shell/Scenes.h"

#include <QCoreApplication>

#include <algorithm>

InboxSection InboxSection::make(const Source& source, const QList<FileItem>& cards, qsizetype cardCount)
{
    if (cardCount < 0)
        cardCount = cards.size();
    InboxSection section;
    section.sourceID = source.id.toString(QUuid::WithoutBraces);
    section.name = source.name;
    section.symbol = source.symbol;
    section.count = int(cardCount);
    // Equal counts, with rows not marked inserted, stand for no change; compareWith() sets both
    // once there are earlier sections to compare with.
    section.countBefore = section.count;
    section.countText = QString::number(cardCount) + QStringLiteral(" new");
    // Of 12 new cards, 5 become rows and moreText says "and 7 more".
    for (qsizetype index = 0; index < std::min<qsizetype>(cards.size(), shownRows); ++index) {
        const FileItem& card = cards[index];
        InboxRow row;
        row.url = card.url;
        row.kind = fileKind::rawValue(card.kind);
        row.title = cardText::batchTitle(card);
        row.companionCount = int(card.companions.size());
        // A batch keeps its companion count but gets no text for it.
        if (!card.companions.isEmpty() && !card.isBatch)
            row.companionsText = QStringLiteral("+%1 \u00b7").arg(card.companions.size());
        if (card.originDomain)
            row.domainText = *card.originDomain + QStringLiteral(" \u00b7");
        row.addedDate = card.addedDate.value_or(QDateTime());
        section.rows.append(row);
    }
    if (cardCount > shownRows)
        section.moreText = QStringLiteral("and %1 more").arg(cardCount - shownRows);
    section.sortText = QStringLiteral("Sort ") + source.name;
    return section;
}

void InboxSection::compareWith(const QList<InboxSection>& before)
{
    const auto old = std::find_if(
        before.begin(), before.end(), [&](const InboxSection& other) { return other.sourceID == sourceID; });
    // A source not shown before counts up from 0 and has all its rows inserted. Rows are matched
    // by URL among those listed, so a card that moves up from behind "and 7 more" counts as
    // inserted too.
    countBefore = old == before.end() ? 0 : old->count;
    for (InboxRow& row : rows) {
        row.inserted = old == before.end()
            || std::none_of(old->rows.begin(), old->rows.end(),
                [&](const InboxRow& other) { return other.url == row.url; });
    }
}

InboxPanelModel::InboxPanelModel(QObject* parent)
    : InboxPanelModel(AppModel::instance(), parent)
{ }

InboxPanelModel::InboxPanelModel(AppModel* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    if (!m_app)
        return;
    // What shows first is not a change.
    m_shown = read();
    m_sections = m_shown.sections;
    connect(&m_app->inbox(), &Inbox::changed, this, &InboxPanelModel::refresh);
}

InboxPanelModel::Shown InboxPanelModel::read() const
{
    Shown shown;
    // Only the rows shown are made, however many cards are new.
    const Inbox& inbox = m_app->inbox();
    for (const auto& [source, cards] : inbox.arrivals(InboxSection::shownRows))
        shown.sections.append(InboxSection::make(source, cards, inbox.newCardCount(source.id)));
    for (const Source& source : m_app->inbox().problemSources())
        shown.problems.append(
            {source.id.toString(QUuid::WithoutBraces), QStringLiteral("Can\u2019t read ") + source.name});
    shown.count = m_app->inbox().count();
    return shown;
}

void InboxPanelModel::refresh()
{
    if (!m_app)
        return;
    // A change of the inbox that changes nothing here leaves the panel as it is, moving rows too.
    Shown shown = read();
    // Compared with the unmarked snapshot, since the marks in m_sections could make equal contents
    // look different.
    if (shown == m_shown)
        return;
    QList<InboxSection> sections = shown.sections;
    for (InboxSection& section : sections)
        section.compareWith(m_shown.sections);
    // Replaced only after the loop, which still needs the old sections.
    m_shown = std::move(shown);
    m_sections = std::move(sections);
    emit changed();
}

QList<InboxSection> InboxPanelModel::sections() const
{
    return m_sections;
}

QList<InboxProblem> InboxPanelModel::problems() const
{
    return m_shown.problems;
}

int InboxPanelModel::count() const
{
    return m_shown.count;
}

void InboxPanelModel::openSource(const QString& sourceID)
{
    const QUuid id = QUuid::fromString(sourceID);
    // Text that is no UUID gives a null id: the selection then stays as it is, and only the window
    // is raised.
    if (m_app && !id.isNull())
        m_app->setSelection(SidebarItem::source(id));
    if (Scenes* scenes = Scenes::current())
        scenes->raiseMainWindow({});
}

void InboxPanelModel::quit()
{
    if (Scenes* scenes = Scenes::current())
        scenes->quit();
    else
        QCoreApplication::quit();
}
