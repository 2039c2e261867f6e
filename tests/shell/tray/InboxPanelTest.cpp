/*
 * Checks the inbox panel first as plain data and then as a window over files on disk. One test
 * hands lists of cards straight to InboxSection::make and compares the texts. The window tests
 * share a fixture: makeSources writes folders and waits until the AppModel has read them, then
 * showPanel loads the QML, and the test finds items by name and measures them. The panel goes
 * before the model, so tests that loop reset them in that order. The last test listens to an
 * InboxPanelModel without a window.
 */
#include "AnimationClock.h"
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "app/Inbox.h"
#include "engine/TriageModel.h"
#include "model/StoredForm.h"
#include "motion/Motion.h"
#include "platform/Preferences.h"
#include "shell/tray/InboxPanelModel.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Only the url and kind are set, so companions, domain and batch flag keep their defaults until a
// test fills them in. A count of 0 gives an empty list.
QList<FileItem> pdfs(int count)
{
    QList<FileItem> cards;
    for (int index = 0; index < count; ++index) {
        FileItem card;
        card.url = QStringLiteral("/in/file %1.pdf").arg(index);
        card.kind = FileKind::document;
        cards.append(card);
    }
    return cards;
}

} // namespace

TEST(InboxSection, ShowsFiveRowsAndCountsTheRest)
{
    const Source source {QUuid::createUuid(), "Downloads", "/in", "folder"};
    // The cases sit on both sides of the limit of five rows: 5 cards give 5 rows and an empty
    // moreText, 6 still give 5 rows and leave 6 - 5 = 1 for "and 1 more".
    const struct
    {
        int cards;
        const char* count;
        qsizetype rows;
        const char* more;
    } cases[] = {
        {1, "1 new", 1, ""},
        {2, "2 new", 2, ""},
        {5, "5 new", 5, ""},
        {6, "6 new", 5, "and 1 more"},
        {12, "12 new", 5, "and 7 more"},
    };
    for (const auto& c : cases) {
        const InboxSection section = InboxSection::make(source, pdfs(c.cards));
        EXPECT_EQ(section.countText, c.count);
        EXPECT_EQ(section.rows.size(), c.rows);
        EXPECT_EQ(section.moreText, c.more);
        EXPECT_EQ(section.sortText, "Sort Downloads");
    }

    // Two companions show as "+2" with the separating dot as part of the text. A batch shows no
    // such count although it holds three, and without a domain even the dot is dropped.
    FileItem group = pdfs(1)[0];
    group.companions = pdfs(2);
    group.originDomain = "example.com";
    FileItem batch = pdfs(1)[0];
    batch.isBatch = true;
    batch.companions = pdfs(3);
    const InboxSection section = InboxSection::make(source, {group, batch});
    EXPECT_EQ(section.rows[0].companionsText, "+2 \u00b7");
    EXPECT_EQ(section.rows[0].domainText, "example.com \u00b7");
    EXPECT_EQ(section.rows[1].companionsText, "");
    EXPECT_EQ(section.rows[1].domainText, "");
}

namespace {

// The tray panel over real source folders whose files all arrived after the sources were last
// seen, shown offscreen.
class InboxPanelTest : public ::testing::Test
{
protected:
    // Preferences are shared by the whole process, so the value is set before makeSources builds a
    // model and removed again in the destructor.
    InboxPanelTest() { Preferences::shared().setValue("batchDownloads", "off"); }
    ~InboxPanelTest() override
    {
        // Thumbnails of the rows and reads of the inbox still under way end before the folders go.
        m_panel.reset();
        QThreadPool::globalInstance()->waitForDone();
        QGuiApplication::setPalette(QPalette());
        Preferences::shared().remove("batchDownloads");
    }

    // With `unreadable`, one more source whose folder is missing.
    void makeSources(int sources, int filesEach, bool unreadable = false)
    {
        AppState state;
        state.onboarded = true;
        state.sources.clear();
        // The map has to be assigned before the loop, which inserts into it through the arrow.
        state.lastSeen = QMap<QString, QDateTime> {};
        const QStringList names {"Downloads", "Desktop", "Screenshots", "Inbox", "Scans", "Exports", "Camera",
            "Mail", "Renders", "Archive"};
        for (int index = 0; index < sources; ++index) {
            // m_folders grows across calls, so a second call in the same test never reuses a
            // folder: one source gives 1-0, and three more then give 2-0, 3-1 and 4-2. Names
            // repeat after the tenth source.
            const Source source {QUuid::createUuid(), names[index % names.size()],
                QStringLiteral("%1/%2-%3").arg(m_dir.path()).arg(++m_folders).arg(index), "folder"};
            for (int file = 0; file < filesEach; ++file)
                writeFile(source.path + QStringLiteral("/Invoice %1.pdf").arg(file + 1), "pdf");
            state.sources.append(source);
            // Last seen at the epoch, so files written just now count as new.
            state.lastSeen->insert(stored::uuidText(source.id), QDateTime::fromSecsSinceEpoch(0));
        }
        if (unreadable)
            state.sources.append({QUuid::createUuid(), "Card Reader", m_dir.path() + "/missing", "folder"});
        m_sources = state.sources;
        m_app = std::make_unique<AppModel>(state);
        // Reading the folders goes on after the constructor returns, so the wait asks for the end
        // state: three sources of seven files plus a missing folder must settle at 21 files and
        // one problem source.
        ASSERT_TRUE(waitUntil([&] {
            const Inbox& inbox = m_app->inbox();
            return inbox.isSettled() && inbox.count() == sources * filesEach
                && inbox.problemSources().size() == (unreadable ? 1 : 0);
        })) << m_app->inbox().count();
    }

    QQuickWindow* showPanel(int availableHeight)
    {
        QQmlComponent component(&m_engine, QUrl("qrc:/Varnholt/TrayPanel.qml"));
        // The caller owns what create() returns, hence the unique_ptr. A load error, or a root
        // that is no QQuickWindow, leaves it null, and the caller gets nullptr to assert on.
        m_panel.reset(qobject_cast<QQuickWindow*>(component.create()));
        EXPECT_NE(m_panel, nullptr) << component.errorString().toStdString();
        if (!m_panel)
            return nullptr;
        // Set before show(), so the window is already bound by this height when it first appears.
        m_panel->setProperty("availableHeight", availableHeight);
        m_panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_panel.get(), waitBudget(eventWait)));
        QTest::qWait(50);
        return m_panel.get();
    }

    void screenshot(const QString& name)
    {
        m_panel->grabWindow().save(artefactFolder() + "/" + name + ".png");
    }


    // Members are destroyed in reverse order, so the order here matters: the panel goes before the
    // engine that made it, the engine before the model, and the temporary folder last.
    QTemporaryDir m_dir;
    int m_folders = 0;
    QList<Source> m_sources;
    std::unique_ptr<AppModel> m_app;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_panel;
};

} // namespace

TEST_F(InboxPanelTest, ManySourcesScrollWithTheFooterInView)
{
    // Listening starts before the panel is loaded, so warnings from loading the QML are caught as
    // well.
    QmlWarnings warnings(m_engine);
    makeSources(8, 3);
    QQuickWindow* panel = showPanel(600);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width(), 320);
    EXPECT_LE(panel->height(), 600);
    EXPECT_GT(panel->height(), 400);

    const QList<QQuickItem*> quit = visibleItems(panel->contentItem(), "inboxQuit");
    ASSERT_EQ(quit.size(), 1);
    // The lower edge of the quit item in window coordinates; beyond the window's height it would
    // be cut off.
    const QPointF bottom = quit[0]->mapToScene({0, quit[0]->height()});
    EXPECT_LE(bottom.y(), panel->height());
    const QList<QQuickItem*> sections = visibleItems(panel->contentItem(), "inboxSections");
    ASSERT_EQ(sections.size(), 1);
    // Content taller than its view is what makes the list scroll; the check below it makes sure
    // the view ends above the divider instead of running under the footer.
    EXPECT_GT(sections[0]->property("contentHeight").toReal(), sections[0]->height());
    const QList<QQuickItem*> divider = visibleItems(panel->contentItem(), "inboxDivider");
    ASSERT_EQ(divider.size(), 1);
    EXPECT_LE(sections[0]->mapToScene({0, sections[0]->height()}).y(), divider[0]->mapToScene({0, 0}).y());
    screenshot("tray-panel-many");
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

TEST_F(InboxPanelTest, FollowsItsContentWhileItFits)
{
    QmlWarnings warnings(m_engine);
    makeSources(1, 2);
    QQuickWindow* panel = showPanel(900);
    ASSERT_NE(panel, nullptr);
    EXPECT_LT(panel->height(), 400);
    const QList<QQuickItem*> sections = visibleItems(panel->contentItem(), "inboxSections");
    ASSERT_EQ(sections.size(), 1);
    // One pixel of slack allows for fractional heights; beyond that the list would have something
    // to scroll.
    EXPECT_LE(sections[0]->property("contentHeight").toReal(), sections[0]->height() + 1);
    EXPECT_EQ(visibleItems(panel->contentItem(), "inboxSection").size(), 1);
    screenshot("tray-panel-one");
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

TEST_F(InboxPanelTest, LooksRightInLightAndDark)
{
    // Light comes first because the dark palette stays in force until the destructor resets it.
    for (const bool dark : {false, true}) {
        if (dark)
            useDarkPalette();
        const QString scheme = dark ? "dark" : "light";
        for (const int sources : {0, 1, 3}) {
            // Three sources get seven files each, past the five-row limit, and a fourth whose
            // folder is missing. Only the empty state is asserted; the rest is left to the saved
            // pictures.
            makeSources(sources, sources == 3 ? 7 : 1, sources == 3);
            ASSERT_NE(showPanel(700), nullptr);
            EXPECT_EQ(visibleItems(m_panel->contentItem(), "inboxEmptyState").size(), sources == 0 ? 1 : 0);
            screenshot(QStringLiteral("tray-panel-%1-%2").arg(sources).arg(scheme));
            m_panel.reset();
            m_app.reset();
        }
    }
}

// While the panel is in view, a file that arrives moves in from above as it fades in, and the
// header counts up to the new number, as far as the animation clock has gone; under reduce
// motion, or while the panel is hidden, the change shows at once and nothing runs.
TEST_F(InboxPanelTest, AnArrivalMovesInWhileThePanelIsInView)
{
    QmlWarnings warnings(m_engine);
    AnimationClock clock;
    const struct
    {
        bool reduced;
        bool shown;
    } cases[] = {{false, true}, {true, true}, {false, false}};
    for (const auto& c : cases) {
        const auto where
            = [&] { return testing::Message() << "reduced " << c.reduced << ", shown " << c.shown; };
        // This setting is shared too, so it is chosen before the panel loads and put back after
        // the loop.
        Motion::shared().setReduced(c.reduced);
        makeSources(1, 2);
        ASSERT_NE(showPanel(900), nullptr);
        if (!c.shown)
            m_panel->hide();
        writeFile(m_sources[0].path + "/Arrived.pdf", "pdf");
        awaitTask(m_app->sources().triageModel(m_sources[0].id)->rescan(false));
        ASSERT_TRUE(waitUntil([&] { return m_app->inbox().isSettled() && m_app->inbox().count() == 3; }))
            << where();
        // A QPointer turns null when its item is deleted, so settled() also fails if the panel
        // replaces the row or the count instead of keeping it.
        QPointer<QQuickItem> arrived;
        const QList<QQuickItem*> rows = visibleItems(m_panel->contentItem(), "inboxRow");
        ASSERT_EQ(rows.size(), 3) << where();
        for (QQuickItem* row : rows) {
            if (row->property("text").toString() == "Arrived.pdf")
                arrived = row;
            else
                EXPECT_EQ(row->opacity(), 1.0) << where() << ": a row that was there stays put";
        }
        ASSERT_NE(arrived, nullptr) << where();
        const QList<QQuickItem*> counts = visibleItems(m_panel->contentItem(), "inboxCount");
        ASSERT_EQ(counts.size(), 1) << where();
        const QPointer<QQuickItem> count = counts[0];
        // A frame drawn, which lays the panel out as it stands: the test's clock draws none itself.
        const auto drawFrame = [&] { (void)m_panel->grabWindow(); };
        // Where the row is drawn, and where the column puts it.
        const auto drawnAt = [&] { return arrived->mapToItem(arrived->parentItem(), {0, 0}).y(); };
        // The same items all along: a change that changes nothing shown makes nothing anew.
        const auto settled = [&] {
            drawFrame();
            // mapToItem includes transforms while y() does not, so the two agree only once the row
            // has no offset left. Height equal to implicitHeight means its place is fully open.
            return arrived && count && arrived->opacity() == 1.0 && drawnAt() == arrived->y()
                && arrived->height() == arrived->implicitHeight()
                && count->property("text").toString() == "3 new";
        };
        const QList<QQuickItem*> divider = visibleItems(m_panel->contentItem(), "inboxDivider");
        ASSERT_EQ(divider.size(), 1);
        const auto dividerAt = [&] {
            drawFrame();
            return divider[0]->mapToScene({0, 0}).y();
        };
        if (c.shown && !c.reduced) {
            EXPECT_LT(arrived->opacity(), 0.5) << where();
            EXPECT_LT(drawnAt(), arrived->y()) << where();
            EXPECT_EQ(count->property("text").toString(), "2 new") << where();
            clock.advance(AnimationClock::frame * 2);
            EXPECT_FALSE(settled()) << where() << ": still moving";
            // What is below the new row slides down as the row opens its place.
            const qreal dividerEarly = dividerAt();
            // The count climbs and never shows more than there is.
            int highest = 0;
            // The highest number is kept from each step, "3 new" being read as 3, so a count that
            // overshot to 4 and came back would still fail below.
            EXPECT_TRUE(clock.advanceUntil(
                [&] {
                    if (count)
                        highest = std::max(
                            highest, count->property("text").toString().section(' ', 0, 0).toInt());
                    return settled();
                },
                2000))
                << where() << ": opacity " << arrived->opacity() << ", drawn at " << drawnAt() << " for "
                << arrived->y() << ", height " << arrived->height() << " of " << arrived->implicitHeight();
            EXPECT_EQ(highest, 3) << where();
            ASSERT_TRUE(arrived) << where();
            // The early position was taken after two frames, when part of the slide may be done,
            // so only a third of the row's height is asked for: more than 10 further for a row of
            // 30.
            EXPECT_GT(dividerAt(), dividerEarly + arrived->height() / 3) << where();
        } else {
            EXPECT_TRUE(settled()) << where();
        }
        m_panel.reset();
        m_app.reset();
    }
    Motion::shared().setReduced(false);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

// The inbox tells of changes the panel does not show (a file's companions past the fifth row, a
// rescan that found the same): the panel keeps its rows as they are, and what moves goes on moving.
TEST_F(InboxPanelTest, AChangeThatShowsNothingNewLeavesThePanelAlone)
{
    makeSources(1, 2);
    InboxPanelModel model(m_app.get());
    QSignalSpy changed(&model, &InboxPanelModel::changed);
    // The signal is sent by hand with nothing altered behind it, so the model must compare what it
    // would show and stay silent.
    emit m_app->inbox().changed();
    EXPECT_EQ(changed.size(), 0);
    writeFile(m_sources[0].path + "/Arrived.pdf", "pdf");
    awaitTask(m_app->sources().triageModel(m_sources[0].id)->rescan(false));
    ASSERT_TRUE(waitUntil([&] { return changed.size() > 0; }));
    // value(0) gives a default section if the list is empty, so the checks below fail instead of
    // reading out of range.
    const InboxSection section = model.sections().value(0);
    // The count before the arrival is kept beside the new one, 2 and 3 here, and only the row that
    // came in is marked as inserted.
    EXPECT_EQ(section.countBefore, 2);
    EXPECT_EQ(section.count, 3);
    for (const InboxRow& row : section.rows)
        EXPECT_EQ(row.inserted, row.title == "Arrived.pdf") << row.title.toStdString();
}
