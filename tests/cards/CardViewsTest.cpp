/*
 * Shows the card views in a real window and checks them from both ends: what they display for a
 * given queue, and what clicks and drags on them do to the model. Every test fills the model
 * before it shows its scene, then reads properties of the QML items, the frames they report to the
 * frame store, or the model itself. Loading pictures and moving cards take time, so such results
 * are waited for, while effects expected at once are checked directly. Screenshots are saved along
 * the way.
 */
#include "CardScene.h"
#include "cards/CardDrag.h"
#include "cards/CardFaces.h"
#include "cards/CardText.h"
#include "cards/DeckCards.h"
#include "cards/FrameStore.h"
#include "engine/CardListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

class CardViews : public CardScene
{
protected:
    // Types written in C++ are found by inherits(). Types written in QML carry a generated class
    // name that starts with the type's name and has a suffix, so they are matched by their
    // beginning. That also matches a longer name with the same beginning.
    QList<QQuickItem*> items(const char* type) const
    {
        QList<QQuickItem*> found;
        for (QQuickItem* item : allItems()) {
            if (item->inherits(type) || QString(item->metaObject()->className()).startsWith(type))
                found.append(item);
        }
        return found;
    }

    // Needs the whole text to match, so "3 files" does not find "Show 3 files". An item with a
    // text property of any type counts, buttons included. Visibility takes the parents into
    // account, but the opacity is the item's own: a text inside a faded parent is still found.
    QQuickItem* visibleText(const QString& text) const
    {
        for (QQuickItem* item : allItems()) {
            if (item->property("text").toString() == text && item->isVisible() && item->opacity() > 0)
                return item;
        }
        return nullptr;
    }

    // Scene coordinates are those of the window, which is what the simulated mouse expects. The
    // item must not be null.
    QPoint centreOf(QQuickItem* item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
};

// Wraps the face in a QVariant so that it can travel to QML inside a map and be read there by its
// properties.
QVariant describe(const FileItem& card)
{
    return QVariant::fromValue(CardFace::of(card));
}

} // namespace

TEST_F(CardViews, FacesCellsAndContentsShowEveryShapeOfCard)
{
    const Shapes shapes = makeShapes();
    model.applyScan({shapes.single, shapes.group, shapes.batch, shapes.duplicate, shapes.folder, shapes.transparent},
        false);
    QVariantList cards;
    for (const FileItem& card : model.queue()) {
        const auto suggestion = model.queue().size() ? model.suggestion(card) : std::nullopt;
        // Just whether there is a suggestion goes along. The scene below writes the name and role
        // of the suggestion itself, so the "Acme" found later shows that the chip is drawn, not
        // which project the model chose.
        cards.append(QVariantMap {{"face", describe(card)}, {"hasSuggestion", suggestion.has_value()}});
    }
    ASSERT_EQ(cards.size(), 6);
    window.reset();
    QObject* view = show(
        "Flow {\n"
        "    id: view\n"
        "    property var cards: []\n"
        "    anchors.fill: parent; anchors.margins: 24; spacing: 24\n"
        "    Repeater {\n"
        "        model: view.cards\n"
        "        Column {\n"
        "            required property var modelData\n"
        "            required property int index\n"
        "            spacing: 16\n"
        "            FileCardFace {\n"
        "                width: 260; height: 330\n"
        "                card: modelData.face; showsDetails: true; decorated: true\n"
        "                teachesSplit: true; canExpand: modelData.face.companionCount > 0; canReveal: true\n"
        "                suggestion: modelData.hasSuggestion ? ({ projectName: 'Acme', colorIndex: 1,"
        "                    roleLabel: 'Photos' }) : undefined\n"
        "            }\n"
        "            GridCell {\n"
        "                width: 180; card: modelData.face; isSelected: index === 1\n"
        "                canExpand: modelData.face.companionCount > 0\n"
        "                suggestion: modelData.hasSuggestion ? ({ colorIndex: 1 }) : undefined\n"
        "            }\n"
        "        }\n"
        "    }\n"
        "}\n",
        QSize(1800, 720));
    ASSERT_NE(view, nullptr);
    // Set after the scene is up: the Repeater starts from an empty list and makes its delegates
    // when the cards arrive.
    view->setProperty("cards", cards);
    ASSERT_TRUE(picturesLoaded());

    // Titles and chips.
    EXPECT_NE(visibleText("Acme launch party.jpg"), nullptr);
    EXPECT_NE(visibleText("7 files from unsplash.com and elsewhere"), nullptr);
    EXPECT_NE(visibleText("Duplicate of Invoice 2041.pdf"), nullptr);
    // Put together with namesList() and its default locale instead of being spelled out, so the
    // word between the names is not tied to English.
    EXPECT_NE(visibleText("With " + cardText::namesList({"Poster final.psd", "Poster final.pdf"})), nullptr);
    // The main file and its two companions make three.
    EXPECT_NE(visibleText("Show 3 files"), nullptr);
    // Seven members less the five tiles of the contact sheet.
    EXPECT_NE(visibleText("+2"), nullptr); // the veil over the batch's fifth tile
    EXPECT_NE(visibleText("Acme"), nullptr);

    // The pictures: the photograph fills its frame, the transparent one shows the checkerboard,
    // the folder its icon.
    QHash<QString, QQuickItem*> pictures;
    // A card appears here twice, as a face and as a grid cell, so the file name alone would let
    // one picture replace the other in the hash. The requested side is added to the key to keep
    // them apart.
    for (QQuickItem* item : items("ThumbnailView"))
        pictures.insert(lastPathComponent(item->property("url").toString()) + "|"
                + QString::number(item->property("side").toInt()),
            item);
    // Checked before the lookup, since operator[] would answer a missing key with a null pointer.
    ASSERT_TRUE(pictures.contains("Acme launch party.jpg|560"));
    EXPECT_TRUE(pictures["Acme launch party.jpg|560"]->property("fillsFrame").toBool());
    EXPECT_TRUE(pictures["logo.png|560"]->property("isTransparent").toBool());
    EXPECT_FALSE(pictures["logo.png|560"]->property("fillsFrame").toBool());
    EXPECT_TRUE(pictures["Client assets|560"]->property("isIcon").toBool());
    // written() put plain text under the .pdf name, so there is no page to draw and an icon is
    // expected.
    EXPECT_TRUE(pictures["Invoice 2041 (1).pdf|560"]->property("isIcon").toBool());
    save("card-faces");

    // The opened contents of the group and of the batch.
    window.reset();
    QObject* contents = show("Row {\n"
                             "    id: view\n"
                             "    property var cards: []\n"
                             "    anchors.centerIn: parent; spacing: 24\n"
                             "    Repeater {\n"
                             "        model: view.cards\n"
                             "        ClusterContentsView {\n"
                             "            required property var modelData\n"
                             "            card: modelData.face; members: modelData.members\n"
                             "        }\n"
                             "    }\n"
                             "}\n",
        QSize(900, 560));
    ASSERT_NE(contents, nullptr);
    // QML receives pointers to these two lists, not copies, so they have to stay alive while the
    // views are being checked.
    CardMemberList groupFiles(shapes.group.members());
    CardMemberList batchFiles(shapes.batch.members());
    contents->setProperty("cards",
        QVariantList {
            QVariantMap {{"face", describe(shapes.group)}, {"members", QVariant::fromValue(&groupFiles)}},
            QVariantMap {{"face", describe(shapes.batch)}, {"members", QVariant::fromValue(&batchFiles)}}});
    ASSERT_TRUE(picturesLoaded());
    EXPECT_NE(visibleText("3 files"), nullptr);
    EXPECT_NE(visibleText("7 files"), nullptr);
    // The button names the shape of its card, which shows that both kinds of cluster pass through
    // the same view with their own wording.
    EXPECT_NE(visibleText("Split group"), nullptr);
    EXPECT_NE(visibleText("Split batch"), nullptr);
    EXPECT_NE(visibleText("Click a file to preview, Control-click for File Manager"), nullptr);
    save("cluster-contents");
}

// Views read a queued card as a typed value: its contact sheet's tiles, its counts and texts, each
// a named property, and every member only through the list made for the open card.
TEST_F(CardViews, ViewsReadACardAsATypedValue)
{
    const Shapes shapes = makeShapes();
    model.applyScan({shapes.batch}, false);
    ASSERT_EQ(model.queue().size(), 1);
    // The url is the key by which QML asks for a card and for its members, so the probe needs
    // nothing else to find them.
    const QString url = model.queue().first().url;
    // The bindings first run with an empty url, before the test sets one, so a lookup that finds
    // nothing must already work there. The last binding calls rowCount() on whatever it gets: a
    // null list would raise a QML warning, and that fails the test in TearDown().
    QObject* probe
        = show("Item {\n"
               "    id: view\n"
               "    property string url\n"
               "    readonly property cardFace face: CardFaces.card(window.triage, url)\n"
               "    readonly property string first: face.sheet.hasFirst ? face.sheet.first.url : ''\n"
               "    readonly property int rows: face.sheet.rows.length\n"
               "    readonly property string second: rows > 0 ? face.sheet.rows[0].tiles[0].url : ''\n"
               "    readonly property int members: face.memberCount\n"
               "    readonly property string title: face.title\n"
               "    readonly property int listed: CardFaces.members(window.triage, url).rowCount()\n"
               "}\n");
    ASSERT_NE(probe, nullptr);
    probe->setProperty("url", url);
    const QList<FileItem> members = shapes.batch.members();
    // The sheet keeps its first tile apart from the rows, so the second member is found as the
    // first tile of the first row. Setting the url updates the bindings at once, which is why
    // nothing is waited for.
    EXPECT_EQ(probe->property("first").toString(), members[0].url);
    EXPECT_EQ(probe->property("rows").toInt(), 2);
    EXPECT_EQ(probe->property("second").toString(), members[1].url);
    EXPECT_EQ(probe->property("members").toInt(), members.size());
    EXPECT_EQ(probe->property("title").toString(), "7 files from unsplash.com and elsewhere");
    EXPECT_EQ(probe->property("listed").toInt(), members.size());

    // A card the queue no longer holds reads as an empty face.
    probe->setProperty("url", "/nowhere/gone.pdf");
    EXPECT_EQ(probe->property("first").toString(), "");
    EXPECT_EQ(probe->property("members").toInt(), 0);
}

TEST_F(CardViews, TheDeckDrawsThreeCardsOverItsEdges)
{
    const Shapes shapes = makeShapes();
    // Five shapes and forty photographs make 45 cards. Three are drawn as cards, which leaves the
    // 42 expected as waiting.
    QList<FileItem> queue {shapes.single, shapes.group, shapes.batch, shapes.duplicate, shapes.folder};
    for (int index = 0; index < 40; ++index)
        queue.append(saved(QStringLiteral("Trip %1.jpg").arg(index), photo(100 + index, QSize(600, 400))));
    model.applyScan(queue, false);

    QObject* deck = show("CardDeck { id: view; anchors.centerIn: parent; triageModel: window.triage; "
                         "frames: window.frames }\n"
                         "Rectangle { id: slot; x: 40; y: 30; width: 120; height: 60; radius: 12; color: '#cde' }\n"
                         "Rectangle { id: trash; x: 960; y: 740; width: 60; height: 44; radius: 10; color: '#ddd' }\n");
    ASSERT_NE(deck, nullptr);
    auto* cards = deck->findChild<DeckCards*>();
    ASSERT_NE(cards, nullptr);
    // Attached before the queue changes, so that the row signals sent while cards leave and arrive
    // are checked for consistency. In this mode it reports a mistake as a warning and does not
    // abort.
    QAbstractItemModelTester tester(cards, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(cards->rowCount(), 3);
    EXPECT_EQ(deck->property("waiting").toInt(), 42);
    auto* edges = items("DeckEdges").value(0);
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->property("depth").toDouble(), 11); // 42 waiting
    ASSERT_TRUE(picturesLoaded());
    EXPECT_NE(visibleText("Acme launch party.jpg"), nullptr);
    EXPECT_NE(visibleText("Acme"), nullptr);
    // The deck is 380 by 460 and centred in 1100 by 820: (1100 - 380) / 2 is 360 and (820 - 460) /
    // 2 is 180. The frame is measured in the screen item, which fills the window, so tests can use
    // it directly for mouse positions.
    EXPECT_EQ(frames()->frame("deck"), QRectF(360, 180, 380, 460));
    save("deck");

    // The front card leaves: the others move up, a new one comes in behind.
    model.beginMoving(model.queue().first());
    ASSERT_TRUE(
        waitUntil([&] { return cards->rowCount() == 3 && cards->items().first() == shapes.group.url; }));
    EXPECT_EQ(deck->property("waiting").toInt(), 41);

    // A group opens in place of the front card, and closes when it leaves the front.
    const QPoint front = centreOf(items("FileCardFace").value(0));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, front);
    // Despite its name, expandedID holds the url of the open card, and an empty text when none is
    // open.
    ASSERT_TRUE(waitUntil([&] { return deck->property("expandedID").toString() == shapes.group.url; }));
    ASSERT_TRUE(waitUntil([&] { return visibleText("Split group") != nullptr; }));
    save("deck-open-group");
    // Skipping takes the group from the front without touching its panel, so the deck has to close
    // it by itself.
    model.skip();
    ASSERT_TRUE(waitUntil([&] { return deck->property("expandedID").toString().isEmpty(); }));

    // The front card's menu, made only when asked for, opens under a right click.
    EXPECT_EQ(visibleText("Show in File Manager"), nullptr);
    // The text was absent just before, so finding it now shows that the click created the menu and
    // did not merely reveal it.
    QTest::mouseClick(window.get(), Qt::RightButton, {}, centreOf(items("FileCardFace").value(0)));
    ASSERT_TRUE(waitUntil([&] { return visibleText("Show in File Manager") != nullptr; }));
}

TEST_F(CardViews, AFewCardsDrawNoEdgesAndLeanTowardsThePendingSlot)
{
    const Shapes shapes = makeShapes();
    model.applyScan({shapes.single, shapes.transparent}, false);
    QObject* deck = show("CardDeck { id: view; anchors.centerIn: parent; triageModel: window.triage; "
                         "frames: window.frames }\n");
    ASSERT_NE(deck, nullptr);
    // Both cards are drawn and none waits behind them, so the depth of the edges is zero. The
    // edges item itself still exists.
    EXPECT_EQ(deck->findChild<DeckCards*>()->rowCount(), 2);
    EXPECT_EQ(items("DeckEdges").value(0)->property("depth").toDouble(), 0);

    // The slot of Acme lies straight to the right of the deck.
    const QRectF deckFrame = *frames()->frame("deck");
    // There is no slot view in this scene, so its frame is entered by hand under the key the deck
    // looks up. It is 60 high and starts 30 above the deck's centre, which puts both centres at
    // the same height: the lean has to be purely sideways.
    frames()->setFrame("slot:" + stored::uuidText(acme.id), QRectF(deckFrame.right() + 200, deckFrame.center().y() - 30, 60, 60));
    QQuickItem* frontCard = nullptr;
    for (QQuickItem* item : items("DeckCard")) {
        if (item->property("isFront").toBool())
            frontCard = item;
    }
    ASSERT_NE(frontCard, nullptr);
    EXPECT_EQ(frontCard->property("leanX").toDouble(), 0);
    model.setPendingProjectID(acme.id);
    // The lean is animated, so the test waits for leanX to arrive at 12 before it reads the other
    // two values.
    ASSERT_TRUE(waitUntil([&] { return std::abs(frontCard->property("leanX").toDouble() - 12) < 0.01; }));
    EXPECT_NEAR(frontCard->property("leanY").toDouble(), 0, 0.01);
    EXPECT_NEAR(frontCard->property("leanAngle").toDouble(), 3, 0.01);
    // Without a pending project the card goes back upright.
    model.setPendingProjectID(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return std::abs(frontCard->property("leanX").toDouble()) < 0.01; }));
}

TEST_F(CardViews, DraggingTheFrontCardFilesItTrashesItOrSpringsBack)
{
    const Shapes shapes = makeShapes();
    model.applyScan({shapes.single, shapes.transparent, shapes.folder}, false);
    QObject* deck = show("CardDeck { id: view; anchors.centerIn: parent; triageModel: window.triage; "
                         "frames: window.frames }\n");
    ASSERT_NE(deck, nullptr);
    ASSERT_TRUE(picturesLoaded());
    // The object that follows the held card; its state is read between press and release.
    auto* drag = deck->property("cardDrag").value<CardDrag*>();
    ASSERT_NE(drag, nullptr);
    const QRectF deckFrame = *frames()->frame("deck");
    const QRectF slot(40, 20, 120, 60);
    const QRectF trash(980, 740, 60, 44);
    // Neither a slot nor a Trash is shown here. Their frames alone make them targets, so the keys
    // have to match the names that hovered() reports below.
    frames()->setFrame("slot:" + stored::uuidText(beta.id), slot);
    frames()->setFrame("trash", trash);
    // Counts over all the drags that follow, so the count checked at the slot also shows that the
    // earlier drag over nothing never reported a target.
    QSignalSpy hovering(drag, &CardDrag::hoveredChanged);

    const QPoint start = deckFrame.center().toPoint();
    // Presses and moves but does not let go, so that a test can look at the held card first; the
    // caller has to release at the same point. Multiplying before dividing makes the twelfth step
    // land exactly on the end.
    const auto dragTo = [&](QPoint end) {
        QTest::mousePress(window.get(), Qt::LeftButton, {}, start);
        const int steps = 12;
        for (int step = 1; step <= steps; ++step) {
            QTest::mouseMove(window.get(), start + (end - start) * step / steps);
            QTest::qWait(5);
        }
    };

    // Five points is no drag at all.
    QTest::mousePress(window.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(window.get(), start + QPoint(5, 0));
    // The button is released afterwards even though no drag began, so the next press starts
    // afresh.
    EXPECT_FALSE(drag->active());
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, start + QPoint(5, 0));

    // Over nothing: the card grows a little and springs back when let go.
    dragTo(start + QPoint(0, 150));
    ASSERT_TRUE(drag->active());
    EXPECT_EQ(drag->hovered(), "");
    EXPECT_EQ(drag->translation(), QPointF(0, 150));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, start + QPoint(0, 150));
    // Springing back ends the drag at once, and the queue and the flights stay as they were.
    EXPECT_FALSE(drag->active());
    EXPECT_EQ(model.queue().first().url, shapes.single.url);
    EXPECT_TRUE(model.flights().isEmpty());

    // Onto the slot, 10 points beside it: filed into Beta, flying from where it was let go.
    const QPoint overSlot = (slot.topLeft() + QPointF(-10, 30)).toPoint();
    // The point is (30, 50), left of a slot that spans 40 to 160 across and 20 to 80 down. A
    // target therefore takes a card from a little outside its frame.
    dragTo(overSlot);
    EXPECT_EQ(drag->hovered(), "slot:" + stored::uuidText(beta.id));
    EXPECT_EQ(hovering.count(), 1);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, overSlot);
    ASSERT_EQ(model.flights().size(), 1);
    EXPECT_EQ(model.flights().first().target, FlightAnchor::slot(beta.id));
    // The flight starts from the deck's frame moved by the path of the mouse, without the growth
    // of the held card. With the deck centred at (550, 410) and the drop at (30, 50), it is
    // shifted by (-520, -360).
    EXPECT_EQ(model.flights().first().dragFrame, deckFrame.translated(QPointF(overSlot - start)));
    EXPECT_EQ(model.queue().first().url, shapes.transparent.url);

    // Onto the Trash.
    ASSERT_TRUE(waitUntil([&] { return !drag->active(); }));
    // Unlike a card that springs back, one that was filed may keep the drag active for a while, so
    // the wait above has to come before a new press.
    dragTo(trash.center().toPoint());
    EXPECT_EQ(drag->hovered(), "trash");
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, trash.center().toPoint());
    // Searched for by target and file instead of taken from the front, since the flight to Beta
    // may still be in the list.
    const auto thrown = std::find_if(model.flights().begin(), model.flights().end(), [&](const Flight& flight) {
        return flight.target == FlightAnchor::trash() && flight.item.url == shapes.transparent.url;
    });
    ASSERT_NE(thrown, model.flights().end());
    EXPECT_EQ(thrown->dragFrame, deckFrame.translated(trash.center() - QPointF(start)));

    // The front card changes while held (its file went): the card dropped on the slot springs back
    // and nothing else is filed.
    ASSERT_TRUE(waitUntil([&] { return model.queue().first().url == shapes.folder.url; }));
    const FileItem other = saved("Other.jpg", photo(40));
    // The folder is the last card left in the queue and is now the one being held.
    dragTo(overSlot);
    ASSERT_TRUE(drag->active());
    QList<FileItem> changed = model.queue();
    changed.prepend(other);
    // Puts a different card in front while the button is still down, as a change on disk could do
    // during a drag.
    model.setQueue(changed);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, overSlot);
    EXPECT_FALSE(drag->active());
    // Both the folder and the new card are still queued. The new one must not be moving either:
    // the drop belongs to the card that was picked up, not to whichever is in front at the time.
    EXPECT_EQ(model.queue().size(), 2);
    EXPECT_FALSE(model.movingIDs().contains(other.url));
}

TEST_F(CardViews, TheGridBuildsVisibleCellsAndSelectsByClicks)
{
    const Shapes shapes = makeShapes();
    QList<FileItem> queue {shapes.single, shapes.group, shapes.batch, shapes.duplicate, shapes.folder,
        shapes.transparent};
    // Small text files are enough here, as they are needed for their number: with the six shapes
    // they make 306 cards.
    for (int index = 0; index < 300; ++index)
        queue.append(item(writeFile(downloads + QStringLiteral("/notes %1.txt").arg(index), "n")));
    model.applyScan(queue, false);
    // The grid mode is switched on before the scene is shown, so the view finds the model with its
    // first card already selected.
    model.toggleGrid();

    QObject* grid = show("CardGrid { id: view; anchors.fill: parent; triageModel: window.triage; "
                         "frames: window.frames }\n");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(picturesLoaded());
    const QList<QQuickItem*> cells = items("GridCell");
    // More than one row of six, so cells beyond the first row exist too.
    EXPECT_GT(cells.size(), 6);
    EXPECT_LT(cells.size(), 80); // built as they come into view, not all 306
    EXPECT_EQ(grid->property("layout").value<GridColumns>().columns, 6);
    save("grid");

    // Looks through the current items on every call, because cells come and go with the view and a
    // kept pointer could go stale. A card whose cell is not built gives null, so it is used here
    // for the shapes at the start of the queue.
    const auto cellOf = [&](const QString& url) -> QQuickItem* {
        for (QQuickItem* cell : items("GridCell")) {
            if (cell->property("card").value<CardFace>().url == url)
                return cell;
        }
        return nullptr;
    };
    // The first card is selected on entering the grid; a click toggles another in.
    EXPECT_EQ(model.selection(), QSet<QString>({shapes.single.url}));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(cellOf(shapes.duplicate.url)));
    EXPECT_EQ(model.selection(), QSet<QString>({shapes.single.url, shapes.duplicate.url}));
    // Shift extends from the last clicked card.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::ShiftModifier, centreOf(cellOf(shapes.transparent.url)));
    // The range runs from the duplicate, fourth in the queue, to the transparent picture, sixth,
    // and so takes in the folder between them. The first card stays selected although it lies
    // outside the range: Shift adds to the selection and does not replace it.
    EXPECT_EQ(model.selection(),
        QSet<QString>({shapes.single.url, shapes.duplicate.url, shapes.folder.url, shapes.transparent.url}));
    save("grid-selection");

    // Every visible cell reports where it is.
    const QRectF cellFrame = *frames()->frame("cell:" + shapes.batch.url); // unselected: not shrunk
    // Half a pixel of tolerance allows for rounding in the layout.
    EXPECT_NEAR(cellFrame.width(), grid->property("layout").value<GridColumns>().columnWidth, 0.5);

    // A group opens its files beside its cell, selected alone.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(cellOf(shapes.group.url)));
    // A plain click on a group behaves differently from the one on the duplicate above: it
    // replaces the four selected cards instead of joining them, and opens the group.
    EXPECT_EQ(model.selection(), QSet<QString>({shapes.group.url}));
    EXPECT_EQ(grid->property("expandedID").toString(), shapes.group.url);
    ASSERT_TRUE(waitUntil([&] { return visibleText("Split group") != nullptr; }));
    // The open panel brings pictures of its own, which have to load before the screenshot.
    ASSERT_TRUE(picturesLoaded());
    save("grid-open-group");
    // The keys stay with the screen (its Escape closes the card); here the panel's own button does.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(visibleText("Collapse")));
    ASSERT_TRUE(waitUntil([&] { return grid->property("expandedID").toString().isEmpty(); }));

    // A click on empty space clears the selection.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(model.selection().isEmpty());
}
