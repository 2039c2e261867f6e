/*
 * Runs the practice deck by itself, feeding it keys and calls and landing cards by hand, so no
 * window or animation takes part. A deck starts with three cards: a plain image, one with a
 * suggested place, and a duplicate that can only be tossed. Filing or tossing starts a flight, and
 * the card counts as filed or tossed once land() gets that flight's id. The deck finishes when the
 * last card has landed, and from then on it leaves keys to the page around it.
 */
#include "onboarding/PracticeDeck.h"
#include "FeedbackRecorder.h"
#include "TestSupport.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

Role role(const char* key, const char* folder, QSet<FileKind> accepts)
{
    return {QUuid::createUuid(), key, folder, std::move(accepts)};
}

// The standard layout: Links (l), Assets (a, images), Renders (r, videos), Deliverables (d).
Project withSubfolders()
{
    // The root path is left empty, so the deck has to work without a folder behind the project.
    return {QUuid::createUuid(), "Brand refresh", {}, 3,
        {role("l", "Links", {}), role("a", "Assets", {FileKind::image}),
            role("r", "Renders", {FileKind::video}), role("d", "Deliverables", {FileKind::document})},
        true, std::nullopt, std::nullopt};
}

Project withoutSubfolders()
{
    // The empty role list is what matters here: with no subfolder to ask for, the digit files a
    // card straight away.
    return {QUuid::createUuid(), "Acme", "/nowhere", 1, {}, true, std::nullopt, std::nullopt};
}

class PracticeDeckTest : public ::testing::Test
{
protected:
    FeedbackRecorder feedback;

    std::unique_ptr<PracticeDeck> deck(const Project& project)
    {
        auto made = std::make_unique<PracticeDeck>(project, feedback.preferences());
        // The tester stays in the fixture until the test ends, so the card list is checked through
        // every later change. A vector is needed because one test can make many decks.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(made->cards()));
        return made;
    }

    static bool key(
        PracticeDeck& deck, int qtKey, const QString& text = {}, Qt::KeyboardModifiers modifiers = {})
    {
        return deck.handleKey(qtKey, int(modifiers), text);
    }
    // Builds the key code from the text. Qt's codes for letters and digits equal the upper-case
    // character, so "a" becomes Qt::Key_A and "1" becomes Qt::Key_1. Empty text and punctuation
    // give 0.
    static bool type(PracticeDeck& deck, const QString& text)
    {
        const QChar c = text.isEmpty() ? QChar() : text[0].toUpper();
        return key(deck, c.isLetterOrNumber() ? int(c.unicode()) : 0, text);
    }
    // Takes the place of the scene, which would report the end of the animation.
    static void landFlight(PracticeDeck& deck) { deck.land(deck.flightID()); }

    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

} // namespace

// Every rule of the key map, from the top, on a deck whose front card is the plain image card.
TEST_F(PracticeDeckTest, KeysFollowTheSortingScreensKeyMap)
{
    // A handled key is taken by the deck, even if it achieves nothing; an unhandled one is left
    // for others, such as menus. A nudge marks a key that was taken but had nothing to act on: 9
    // while pending is handled, keeps the choice pending and nudges once. Shift and the keypad
    // modifier make no difference to letters, digits and Enter, whereas Ctrl and Alt make the deck
    // pass the key on.
    const struct
    {
        const char* name;
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        bool pending; // before the key
        bool handled;
        bool flies;
        bool pendingAfter;
        int nudges;
    } cases[] = {
        {"Ctrl+1", Qt::Key_1, "1", Qt::ControlModifier, false, false, false, false, 0},
        {"Ctrl+A", Qt::Key_A, "\x01", Qt::ControlModifier, false, false, false, false, 0},
        {"Backspace", Qt::Key_Backspace, "\b", {}, false, true, true, false, 0},
        {"Delete", Qt::Key_Delete, "\x7f", {}, false, true, true, false, 0},
        {"Return, not suggested", Qt::Key_Return, "\r", {}, false, true, false, false, 1},
        {"Return while pending", Qt::Key_Return, "\r", {}, true, true, true, false, 0},
        {"Enter on the keypad while pending", Qt::Key_Enter, "\r", Qt::KeypadModifier, true, true, true,
            false, 0},
        {"Escape while pending", Qt::Key_Escape, "\x1b", {}, true, true, false, false, 0},
        {"Escape", Qt::Key_Escape, "\x1b", {}, false, false, false, false, 0},
        {"1", Qt::Key_1, "1", {}, false, true, false, true, 0},
        {"1 on the keypad", Qt::Key_1, "1", Qt::KeypadModifier, false, true, false, true, 0},
        {"1 again", Qt::Key_1, "1", {}, true, true, false, false, 0},
        {"0", Qt::Key_0, "0", {}, false, true, false, false, 1},
        {"2", Qt::Key_2, "2", {}, false, true, false, false, 1},
        {"9 while pending", Qt::Key_9, "9", {}, true, true, false, true, 1},
        {"a subfolder letter while pending", Qt::Key_A, "a", {}, true, true, true, false, 0},
        {"Shift+A while pending", Qt::Key_A, "A", Qt::ShiftModifier, true, true, true, false, 0},
        {"no such subfolder while pending", Qt::Key_X, "x", {}, true, true, false, true, 1},
        {"a letter while nothing is pending", Qt::Key_A, "a", {}, false, true, false, false, 1},
        {"Alt+A, a menu's mnemonic", Qt::Key_A, "a", Qt::AltModifier, true, false, false, true, 0},
        {"Shift+1", Qt::Key_Exclam, "!", Qt::ShiftModifier, false, false, false, false, 0},
        {"space", Qt::Key_Space, " ", {}, false, false, false, false, 0},
        {"punctuation", Qt::Key_Period, ".", {}, false, false, false, false, 0},
        {"no text", Qt::Key_Shift, "", {}, false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        // Each case gets a new deck, so flights, pending choices and counters do not leak from one
        // row into the next.
        auto practice = deck(withSubfolders());
        if (c.pending)
            practice->pressProjectDigit();
        // Drops any sound made while setting up the pending choice, so the count below belongs to
        // the key alone.
        feedback.clear();
        EXPECT_EQ(key(*practice, c.key, c.text, c.modifiers), c.handled) << c.name;
        EXPECT_EQ(!practice->flightID().isEmpty(), c.flies) << c.name;
        EXPECT_EQ(practice->isPending(), c.pendingAfter) << c.name;
        EXPECT_EQ(practice->nudges(), c.nudges) << c.name;
        // A nudge shows in three places that must agree: the counter, the pulse of the hint and
        // the problem sound.
        EXPECT_EQ(practice->hintPulse(), c.nudges) << c.name;
        EXPECT_EQ(feedback.played().count("problem"), c.nudges) << c.name;
    }
}

TEST_F(PracticeDeckTest, TheLessonRunsThroughItsLegendAndEndsInOneClear)
{
    auto practice = deck(withSubfolders());
    // Collects the line number and the three text parts. The numbers name situations and do not
    // count down evenly: this test passes through 6 (choose the project), 5 (choose the
    // subfolder), 2 (card flying), 4 (suggestion), 3 (duplicate) and 1 (finished).
    const auto legend = [&] {
        return QStringList {QString::number(practice->legendLine()), practice->legendLead(),
            practice->legendCap(), practice->legendTail()};
    };
    EXPECT_EQ(legend(), (QStringList {"6", "Press", "1", "to choose Brand refresh"}));
    const QString firstKey = practice->legendKey();
    EXPECT_TRUE(type(*practice, "1"));
    EXPECT_EQ(legend(), (QStringList {"5", "Now press", "A", "for Assets"}));
    EXPECT_NE(practice->legendKey(), firstKey);
    EXPECT_TRUE(type(*practice, "a"));
    EXPECT_EQ(legend(), (QStringList {"2", "", "", ""})) << "empty while the card flies";

    // While the card flies: Return, Delete and a letter do nothing but are taken; 1 still toggles.
    EXPECT_TRUE(key(*practice, Qt::Key_Return, "\r"));
    EXPECT_TRUE(key(*practice, Qt::Key_Backspace, "\b"));
    EXPECT_TRUE(type(*practice, "1"));
    EXPECT_TRUE(practice->isPending());
    EXPECT_TRUE(type(*practice, "a"));
    // One of the three cards has taken off, and the keys pressed since then have not sent a second
    // one after it.
    EXPECT_EQ(practice->cardCount(), 2);
    // The letter did nothing during the flight, so the choice is still pending. Pressing 1 again
    // clears it, and the next card starts with nothing chosen.
    EXPECT_TRUE(type(*practice, "1"));
    EXPECT_EQ(practice->nudges(), 0);

    feedback.clear();
    // The id is copied first because the deck drops it on landing. The second land() then arrives
    // with an id that is no longer current and must not count the card again.
    const QString arrived = practice->flightID();
    landFlight(*practice);
    practice->land(arrived);
    EXPECT_EQ(practice->filed(), 1) << "a flight lands once";
    EXPECT_EQ(practice->slotBump(), 1);
    EXPECT_EQ(feedback.played(), QStringList {"note 0"}) << "slot 1's own note";

    EXPECT_EQ(legend(), (QStringList {"4", "It guessed where this goes.", "⏎", "accepts the suggestion"}));
    EXPECT_TRUE(key(*practice, Qt::Key_Return, "\r"));
    ASSERT_TRUE(practice->flight());
    EXPECT_EQ(practice->flight()->role->folder, "Renders");
    landFlight(*practice);

    EXPECT_EQ(legend(), (QStringList {"3", "A copy of one you already filed.", "⌫", "tosses it"}));
    // The duplicate refuses to be filed by either route, the letter key or a direct fileInto call,
    // and each attempt costs one nudge.
    practice->pressProjectDigit();
    EXPECT_EQ(practice->legendLine(), 3) << "a duplicate shows its line even while pending";
    EXPECT_TRUE(type(*practice, "a"));
    EXPECT_EQ(practice->nudges(), 1) << "a duplicate only goes to the Trash";
    practice->fileInto(practice->subfolders()->items().first().roleID);
    EXPECT_EQ(practice->nudges(), 2);
    feedback.clear();
    // For the duplicate the suggested action is the Trash, so Return tosses it, even after the
    // digit was pressed.
    EXPECT_TRUE(key(*practice, Qt::Key_Return, "\r"));
    EXPECT_TRUE(practice->flightToTrash());
    EXPECT_FALSE(practice->isFinished()) << "a card in the air keeps the practice going";
    landFlight(*practice);

    EXPECT_TRUE(practice->isFinished());
    EXPECT_EQ(practice->trashBump(), 1);
    EXPECT_EQ(practice->confetti(), 1);
    // The landing sound comes first and the closing one follows, both from the same land() call.
    EXPECT_EQ(feedback.played(), (QStringList {"thump", "clear [0, 5]"}));
    EXPECT_EQ(legend(), (QStringList {"1", "", "", ""}));
    EXPECT_EQ(practice->legendKey(), "done");
    EXPECT_FALSE(key(*practice, Qt::Key_Return, "\r")) << "Return goes on to Start Sorting";
    EXPECT_FALSE(type(*practice, "1"));
    // After the end the legend and the digit must stay without effect, or a late click could start
    // the confetti again or leave a choice pending.
    practice->pressLegendCap();
    practice->pressProjectDigit();
    EXPECT_EQ(practice->confetti(), 1);
    EXPECT_FALSE(practice->isPending());
}

// Without roles the digit skips the pending state and files into the top level. The same goes for
// the legend's cap, which stands in for the digit here, and for Return on the suggested card.
TEST_F(PracticeDeckTest, WithoutSubfoldersTheDigitFilesAtOnce)
{
    auto practice = deck(withoutSubfolders());
    EXPECT_EQ(practice->legendLine(), 7);
    EXPECT_EQ(practice->legendTail(), "to file it into Acme");
    practice->pressLegendCap();
    ASSERT_TRUE(practice->flight());
    EXPECT_EQ(practice->flight()->role, Role::topLevel());
    EXPECT_FALSE(practice->isPending());
    landFlight(*practice);
    EXPECT_TRUE(key(*practice, Qt::Key_Return, "\r")) << "the suggested card goes to the top level";
    EXPECT_EQ(practice->flight()->role, Role::topLevel());
    landFlight(*practice);
    EXPECT_TRUE(type(*practice, "1"));
    EXPECT_EQ(practice->nudges(), 1) << "the duplicate can't be filed";
    EXPECT_TRUE(practice->flightID().isEmpty());
}

// Pressing the cap does what the legend currently asks for: first the digit, which makes the
// choice pending, then the letter A, which files the card into Assets.
TEST_F(PracticeDeckTest, LegendCapsFollowTheLessonAndTossingEverythingFinishes)
{
    auto practice = deck(withSubfolders());
    practice->pressLegendCap();
    EXPECT_TRUE(practice->isPending());
    EXPECT_EQ(practice->legendLine(), 5);
    practice->pressLegendCap();
    ASSERT_TRUE(practice->flight());
    EXPECT_EQ(practice->flight()->role->folder, "Assets");
    landFlight(*practice);
    // Two cards are left, the suggested one and the duplicate. Both can be tossed, and a deck
    // finishes without everything having been filed: one filed and two tossed.
    for (int i = 0; i < 2; ++i) {
        practice->toss();
        landFlight(*practice);
    }
    EXPECT_TRUE(practice->isFinished());
    EXPECT_EQ(practice->filed(), 1);
    EXPECT_EQ(practice->trashBump(), 2);
}

TEST_F(PracticeDeckTest, TheSoundCardWritesTheSettingsAndPlaysASample)
{
    auto practice = deck(withSubfolders());
    // Effects that are switched off read as "quiet", whatever style is stored. The preferences are
    // the same object the deck was given, so it sees the change.
    feedback.preferences().setValue("soundEffects", false);
    EXPECT_EQ(practice->soundChoice(), "quiet");
    feedback.clear();
    practice->chooseSound("classic");
    EXPECT_EQ(practice->soundChoice(), "classic");
    EXPECT_EQ(feedback.soundsPlayed(), QStringList {"Glass"});
    // Quiet changes the switch and leaves the stored style alone, so "classic" is still there when
    // sound comes back.
    practice->chooseSound("quiet");
    EXPECT_EQ(practice->soundChoice(), "quiet");
    EXPECT_EQ(feedback.preferences().stringValue("soundStyle"), "classic") << "Quiet keeps the style";
    feedback.clear();
    // Picking a style has to turn the effects on again as well as store the style, or the choice
    // would still read as "quiet".
    practice->chooseSound("notes");
    EXPECT_EQ(practice->soundChoice(), "notes");
    EXPECT_EQ(feedback.played(), QStringList {"clear [0, 2, 4, 5]"});
}
