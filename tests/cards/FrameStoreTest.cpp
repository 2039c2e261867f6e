/*
 * Checks a store of rectangles kept by anchor name, filled either by reporting an item or by
 * setting a rectangle outright. Reported items are measured against the item given to setSpace,
 * and an anchor without a usable rectangle reads as nullopt.
 */
#include "cards/FrameStore.h"
#include "TestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

TEST(FrameStore, ReadsRectanglesInTheTriageScreensSpaceAtTheMomentOfAsking)
{
    QQuickWindow window;
    QQuickItem* screen = window.contentItem();
    auto* triage = new QQuickItem(screen);
    triage->setPosition({100, 50});
    triage->setSize({800, 600});
    auto* bar = new QQuickItem(triage);
    bar->setPosition({0, 500});
    auto* slot = new QQuickItem(bar);
    slot->setPosition({40, 10});
    slot->setSize({120, 80});

    FrameStore store;
    store.setSpace(triage);
    EXPECT_EQ(store.frame("slot:A"), std::nullopt);

    store.report("slot:A", slot);
    // Offsets add up through the parents as far as triage: y is 500 from the bar plus 10 from the
    // slot. The triage's own (100, 50) stays out, being the origin of the space.
    EXPECT_EQ(store.frame("slot:A"), QRectF(40, 510, 120, 80));

    // Moving an ancestor (scrolling, a resized window) needs no new report.
    bar->setY(400);
    EXPECT_EQ(store.frame("slot:A"), QRectF(40, 410, 120, 80));

    // A slot that goes keeps its last place; a later report of the same anchor wins.
    delete slot;
    EXPECT_EQ(store.frame("slot:A"), QRectF(40, 410, 120, 80));
    auto* other = new QQuickItem(triage);
    other->setPosition({300, 0});
    other->setSize({10, 10});
    store.report("slot:A", other);
    EXPECT_EQ(store.frame("slot:A"), QRectF(300, 0, 10, 10));
}

TEST(FrameStore, DegenerateRectanglesCountAsMissing)
{
    FrameStore store;
    store.setFrame("deck", QRectF(0, 0, 0, 100));
    store.setFrame("trash", QRectF(0, 0, qInf(), 10));
    store.setFrame("fan:A", QRectF(1, 2, 3, 4));
    EXPECT_EQ(store.frame("deck"), std::nullopt);
    EXPECT_EQ(store.frame("trash"), std::nullopt);
    EXPECT_EQ(store.frame("fan:A"), QRectF(1, 2, 3, 4));
    // Where frame gives nullopt, frameOf gives an invalid rectangle, so its callers test isValid.
    EXPECT_FALSE(store.frameOf("deck").isValid());
}
