/*
 * Shows ReceiptView in a real window and follows how its lines appear. A receipt is set on the
 * triage model first, since the view's bindings read it as soon as they are created; the view then
 * counts up its printed property until it reaches lineCount. When that is done the model's receipt
 * is marked printed, and a view created later starts from that mark. Resetting the window and
 * showing the view again therefore stands for leaving the source and coming back.
 */
#include "cards/CardScene.h"
#include "motion/ReceiptLines.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPalette>

namespace {

// A receipt of a sitting that ended yesterday evening: three files into Acme, one into Beta, two
// to the Trash, four minutes.
class ReceiptViewTest : public CardScene
{
protected:
    // The two rows add up to the 4 files filed. The sitting number tells one receipt from the
    // next; the tests change it to stand for a new sitting.
    Receipt receipt(int sitting) const
    {
        SittingSummary summary;
        summary.filed = 4;
        summary.trashed = 2;
        summary.bytes = 48'200'000;
        summary.duration = 240;
        summary.rows = {{acme.id, 3, {{"01 Photos", 2}, {"Docs", 1}}}, {beta.id, 1, {}}};
        return Receipt(summary, ended, sitting);
    }

    // The view is created against window.triage, which is the fixture's model at that moment.
    // Another model can be put in only afterwards, once the window exists, and the bindings then
    // follow it.
    QObject* showReceipt(TriageModel& shown)
    {
        QObject* view = show("ReceiptView { id: view; anchors.centerIn: parent; triageModel: window.triage; "
                             "startsPrinted: window.triage.receipt.printed }");
        if (view && &shown != &model)
            window->setProperty("triage", QVariant::fromValue(&shown));
        return view;
    }

    // Counts the lines shown so far, unlike the printed flag of the model's receipt, which is true
    // or false.
    int printed(QObject* view) const { return view->property("printed").toInt(); }
    int lineCount(QObject* view) const { return view->property("lineCount").toInt(); }

    // A day and an hour back, so a view that showed the present time instead would give another
    // date.
    const QDateTime ended = QDateTime::currentDateTime().addDays(-1).addSecs(-3600);
};

} // namespace

TEST_F(ReceiptViewTest, PrintsOnceLineByLineAndShowsItPrintedOnLaterVisits)
{
    model.setReceipt(receipt(1));
    QObject* view = showReceipt(model);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(lineCount(view), 13); // title, when, rule, filed, trashed, bytes, time, rule, 2 rows, rule, clear, bye
    // Read right after the view is made, before printing has had time to finish.
    EXPECT_LT(printed(view), lineCount(view)) << "prints line by line";
    ASSERT_TRUE(QTest::qWaitFor([&] { return printed(view) == lineCount(view); }, waitBudget(3000)));
    EXPECT_TRUE(model.receipt()->printed);
    EXPECT_FALSE(view->property("isPrinting").toBool());
    save("receipt-light");

    // Back to the source later: the same sitting shows printed, with the time it ended, not now.
    window.reset();
    view = showReceipt(model);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(printed(view), lineCount(view));
    EXPECT_FALSE(view->property("isPrinting").toBool());
    auto* item = qobject_cast<QQuickItem*>(view);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    ASSERT_NE(accessible, nullptr);
    const QString read = accessible->text(QAccessible::Name);
    // The fixture's receipt() method doesn't get in the way here: before :: only namespaces, types
    // and templates are looked up.
    EXPECT_TRUE(read.contains(receipt::whenText("Downloads", ended))) << read.toStdString();
    EXPECT_TRUE(read.contains("Out of Downloads, 48.2 MB")) << read.toStdString();
    EXPECT_TRUE(read.contains("Acme, 3, 01 Photos 2 · Docs 1")) << read.toStdString();
    EXPECT_TRUE(read.contains("Downloads is clear")) << read.toStdString();

    // The next sitting prints afresh.
    model.setReceipt(receipt(2));
    // The new receipt is already in the model when the window goes, so the next view starts from
    // its unprinted state and not from the mark the first sitting left.
    window.reset();
    view = showReceipt(model);
    ASSERT_NE(view, nullptr);
    EXPECT_LT(printed(view), lineCount(view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return printed(view) == lineCount(view); }, waitBudget(3000)));
}

TEST_F(ReceiptViewTest, ShowsWholeUnderReducedMotionAndInDarkThemes)
{
    model.setReceipt(receipt(1));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    dark.setColor(QPalette::Base, QColor(40, 40, 42));
    dark.setColor(QPalette::Text, QColor(235, 235, 240));
    // The palette belongs to the whole application, so the old one is kept to be put back at the
    // end.
    const QPalette light = QGuiApplication::palette();
    QGuiApplication::setPalette(dark);
    // startsPrinted is false on purpose: showing the lines at once has to come from reduceMotion
    // alone.
    QObject* view = show("ReceiptView { id: view; anchors.centerIn: parent; triageModel: window.triage; "
                         "startsPrinted: false; reduceMotion: true }");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(printed(view), lineCount(view)) << "all lines at once, fading in together";
    EXPECT_FALSE(view->property("isPrinting").toBool());
    save("receipt-dark");
    QGuiApplication::setPalette(light);
}

TEST_F(ReceiptViewTest, KeepsAVeryLongSourceNameToAFewLines)
{
    const QString name = QString("Downloads from the very long named shared drive ").repeated(12);
    TriageModel longName(Source {QUuid::createUuid(), name, downloads, "arrow.down.circle"}, &app);
    longName.setReceipt(receipt(1));
    // The view opens on the fixture's model before showReceipt swaps in longName, so that model
    // needs a receipt too.
    model.setReceipt(receipt(1));
    QObject* view = showReceipt(longName);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return printed(view) == lineCount(view); }, waitBudget(3000)));
    const auto* receiptItem = qobject_cast<QQuickItem*>(view);
    EXPECT_EQ(receiptItem->width(), 320);
    int checked = 0;
    for (QQuickItem* item : allItems()) {
        // Long names lose their middle, so the first 30 characters are enough to find the texts
        // that carry the name.
        if (!item->inherits("QQuickText") || !item->isVisible() || !item->property("text").toString().contains(name.left(30)))
            continue;
        EXPECT_LE(item->property("lineCount").toInt(), 3) << item->property("text").toString().left(40).toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, 3); // when, bytes, clear
    // The time the sitting ended still shows.
    const QString when = receipt::whenText(name, ended);
    const QList<QQuickItem*> shown = allItems();
    EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [&](QQuickItem* item) {
        // The text property holds the whole string even when the item elides it, so truncated must
        // be false for the time to be really visible.
        return item->isVisible() && item->property("text").toString() == when && !item->property("truncated").toBool();
    }));
    EXPECT_LT(receiptItem->height(), 700);
    save("receipt-long-name");
    window.reset(); // before the model it shows goes
}
