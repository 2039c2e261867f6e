/*
 * Runs a small card game in which key presses, tile clicks and clicks on the legend's cap are
 * turned into the same few moves: file the front card, toss it, set the pending digit or refuse
 * with a nudge. A move takes two steps: fly lifts the front card out of the list into m_flight,
 * and land, called with that flight's identifier, clears it and raises the counters. Between the
 * two, further moves of cards are dropped. The legend is computed afresh from the front card, the
 * pending digit and the flight, so it needs no state of its own.
 */
#include "onboarding/PracticeDeck.h"

#include "cards/DesignPalette.h"
#include "motion/Feedback.h"
#include "platform/Preferences.h"
#include "triage/KeyMap.h"

namespace {

const QString soundEffectsKey = QStringLiteral("soundEffects");
const QString soundStyleKey = QStringLiteral("soundStyle");

} // namespace

PracticeCardList::PracticeCardList(const Project& project, QObject* parent)
    : KeyedListModel(parent)
    , m_project(project)
{ }

QVariant PracticeCardList::data(const QModelIndex& index, int role) const
{
    // The row is checked against the current list because a card leaves it at takeoff.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PracticeCard& card = items()[index.row()];
    switch (role) {
    case CardIDRole:
        return card.id.toString(QUuid::WithoutBraces);
    case NameRole:
        return card.name;
    case KindRole:
        return fileKind::rawValue(card.kind);
    case OriginRole:
        return card.origin;
    case SizeRole:
        return card.size;
    case IsDuplicateRole:
        return card.isDuplicate;
    case IsSuggestedRole:
        return card.isSuggested;
    case SuggestionRole: {
        // The label is worked out from the kind for any card, whatever isSuggested says. An empty
        // folder stands for the project folder itself and gives an empty label.
        const Role suggested = m_project.roleForKind(card.kind);
        return suggested.folder.isEmpty() ? QString() : Role::labelForFolder(suggested.folder);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> PracticeCardList::roleNames() const
{
    return {{CardIDRole, "cardID"}, {NameRole, "name"}, {KindRole, "kind"}, {OriginRole, "origin"},
        {SizeRole, "size"}, {IsDuplicateRole, "isDuplicate"}, {IsSuggestedRole, "isSuggested"},
        {SuggestionRole, "suggestion"}};
}

PracticeDeck::PracticeDeck(const Project& project, Preferences& preferences, QObject* parent)
    : QObject(parent)
    , m_project(project)
    , m_preferences(preferences)
    , m_subfolders(new RoleChipList(this))
    , m_cards(new PracticeCardList(project, this))
{
    m_subfolders->setItems(RoleChipList::chips(m_project.roles, 6));
    m_cards->setItems(lesson());
    // soundChoice is computed from both settings, so a change of either one, made here or
    // elsewhere, has to be passed on.
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString& key) {
        if (key == soundEffectsKey || key == soundStyleKey)
            emit soundChoiceChanged();
    });
}

// Identifiers are new on each call, so cards of two decks are never taken for each other. The
// order is the lesson, since the first item is the front card. The copy is marked by its flag
// alone; nothing compares names or sizes.
QList<PracticeCard> PracticeDeck::lesson()
{
    // Filed by digit and letter, then by its suggestion, then tossed as a copy of the first.
    return {
        {QUuid::createUuid(), QStringLiteral("hero_v3.png"), FileKind::image,
            QStringLiteral("brandkit.studio"), QStringLiteral("2.4 MB"), false, false},
        {QUuid::createUuid(), QStringLiteral("launch_film_v7.mov"), FileKind::video,
            QStringLiteral("cutroom.video"), QStringLiteral("184 MB"), false, true},
        {QUuid::createUuid(), QStringLiteral("hero_v3 (1).png"), FileKind::image,
            QStringLiteral("brandkit.studio"), QStringLiteral("2.4 MB"), true, false},
    };
}

// Returns a copy, which stays usable after the list changes. A card in the air is no longer in the
// list, so it is never the front card.
std::optional<PracticeCard> PracticeDeck::frontCard() const
{
    if (m_cards->items().isEmpty())
        return std::nullopt;
    return m_cards->items().first();
}

std::optional<Role> PracticeDeck::suggestedRole() const
{
    const std::optional<PracticeCard> front = frontCard();
    if (!front)
        return std::nullopt;
    // Answers for cards without isSuggested too, because the legend names this role's key once the
    // digit is pending.
    return m_project.roleForKind(front->kind);
}

QString PracticeDeck::suggestedRoleID() const
{
    const std::optional<Role> role = suggestedRole();
    return role ? role->id.toString(QUuid::WithoutBraces) : QString();
}

QString PracticeDeck::flightID() const
{
    // This is the flight's own identifier, made at takeoff, not the card's.
    return m_flight ? m_flight->id.toString(QUuid::WithoutBraces) : QString();
}

QString PracticeDeck::flightKind() const
{
    return m_flight ? fileKind::rawValue(m_flight->card.kind) : QString();
}

// The legend

int PracticeDeck::legendLine() const
{
    // The order of the tests decides. Finished comes before the missing front card, which would
    // otherwise give 2. A copy gives 3 even with the digit pending. In a project with subfolders
    // the first card gives 6, then 5 once the digit is pressed; the suggested film gives 4, then
    // also 5.
    const std::optional<PracticeCard> front = frontCard();
    if (isFinished())
        return 1;
    if (!front || m_flight)
        return 2;
    if (front->isDuplicate)
        return 3;
    if (front->isSuggested && !m_isPending)
        return 4;
    if (m_isPending)
        return 5;
    return hasSubfolders() ? 6 : 7;
}

QString PracticeDeck::legendLead() const
{
    switch (legendLine()) {
    case 3:
        return QStringLiteral("A copy of one you already filed.");
    case 4:
        return QStringLiteral("It guessed where this goes.");
    case 5:
        return QStringLiteral("Now press");
    case 6:
    case 7:
        return QStringLiteral("Press");
    default:
        return {};
    }
}

QString PracticeDeck::legendCap() const
{
    switch (legendLine()) {
    case 3:
        return QStringLiteral("⌫");
    case 4:
        return QStringLiteral("⏎");
    case 5:
        return suggestedRole() ? suggestedRole()->key.toUpper() : QString();
    case 6:
    case 7:
        return QStringLiteral("1");
    default:
        return {};
    }
}

QString PracticeDeck::legendTail() const
{
    switch (legendLine()) {
    case 3:
        return QStringLiteral("tosses it");
    case 4:
        return QStringLiteral("accepts the suggestion");
    case 5:
        return QStringLiteral("for ")
            + (suggestedRole() ? Role::labelForFolder(suggestedRole()->folder) : QString());
    case 6:
        return QStringLiteral("to choose ") + m_project.name;
    case 7:
        return QStringLiteral("to file it into ") + m_project.name;
    default:
        return {};
    }
}

QString PracticeDeck::legendKey() const
{
    if (isFinished())
        return QStringLiteral("done");
    const std::optional<PracticeCard> front = frontCard();
    // Joins the front card, the pending digit and whether nothing is flying. While the last card
    // flies there is no front card, so the key is "-false-false"; its landing turns it into
    // "done".
    return (front ? front->id.toString(QUuid::WithoutBraces) : QString()) + u'-'
        + (m_isPending ? QStringLiteral("true") : QStringLiteral("false")) + u'-'
        + (m_flight ? QStringLiteral("false") : QStringLiteral("true"));
}

void PracticeDeck::pressLegendCap()
{
    switch (legendLine()) {
    case 3:
        toss();
        break;
    case 4:
        acceptSuggestion();
        break;
    case 5:
        if (const std::optional<Role> role = suggestedRole())
            file(*role);
        break;
    case 6:
        setPending(true);
        break;
    case 7:
        pressProjectDigit();
        break;
    default:
        break;
    }
}

// Keys and actions

bool PracticeDeck::handleKey(int key, int modifiers, const QString& text)
{
    // After the last landing keys are left unused, so the window can have them.
    if (isFinished())
        return false;
    const KeyPress press = KeyPress::fromQt(key, Qt::KeyboardModifiers(modifiers), text);
    KeyState state;
    // The pending digit is the one part of the state the practice fills in; the rest keeps its
    // defaults. A key counts as used below even when a flight makes its move do nothing.
    state.projectPending = m_isPending;
    const KeyAction action = decideKey(press, state);
    using Kind = KeyAction::Kind;
    switch (action.kind) {
    case Kind::trash:
        toss();
        return true;
    case Kind::acceptSuggestions:
        acceptSuggestion();
        return true;
    case Kind::forgetPendingProject:
        setPending(false);
        return true;
    case Kind::pressDigit:
        // The practice has a single project, on digit 1, so another digit is a wrong key.
        if (action.digit == 1)
            pressProjectDigit();
        else
            nudge();
        return true;
    case Kind::pressLetter:
        // A letter counts after the digit. Without it, or when no subfolder has that letter, the
        // optional is empty and the press is refused.
        if (const std::optional<Role> role
            = m_isPending ? m_project.roleForKey(action.letter) : std::nullopt) {
            file(*role);
        } else {
            nudge();
        }
        return true;
    case Kind::ignore:
        // The sorting screen has no use for 0 either; here it is a wrong key like 2 to 9.
        if (press.modifiers == KeyPress::Modifiers() && press.characters == QLatin1StringView("0")) {
            nudge();
            return true;
        }
        return false;
    default:
        // Select all, preview and the like mean nothing in the practice.
        return false;
    }
}

void PracticeDeck::setPending(bool pending)
{
    if (m_isPending == pending)
        return;
    m_isPending = pending;
    emit changed();
}

void PracticeDeck::pressProjectDigit()
{
    if (isFinished())
        return;
    // With subfolders the digit is half of a move and a second press takes it back; without them
    // it files at once into the project folder.
    if (hasSubfolders())
        setPending(!m_isPending);
    else
        file(Role::topLevel());
}

void PracticeDeck::fileInto(const QString& roleID)
{
    // An identifier that matches no subfolder is ignored without a nudge. The pending digit isn't
    // needed here.
    for (const Role& role : std::as_const(m_project.roles)) {
        if (role.id.toString(QUuid::WithoutBraces) == roleID) {
            file(role);
            return;
        }
    }
}

void PracticeDeck::file(const Role& role)
{
    if (m_flight)
        return;
    const std::optional<PracticeCard> front = frontCard();
    if (!front)
        return;
    // A copy can't be filed: it stays in front and the pending digit is kept.
    if (front->isDuplicate) {
        nudge();
        return;
    }
    fly(Target::slot, role);
}

void PracticeDeck::acceptSuggestion()
{
    const std::optional<PracticeCard> front = frontCard();
    if (m_flight || !front)
        return;
    // For a copy, accepting means tossing it, and this is tested before the pending digit.
    if (front->isDuplicate) {
        toss();
        return;
    }
    // With the digit pending, accepting works for a card without a suggestion as well. The first
    // card is refused before the digit and filed by its kind after it.
    if (m_isPending || front->isSuggested) {
        fly(Target::slot, m_project.roleForKind(front->kind));
        return;
    }
    nudge();
}

void PracticeDeck::toss()
{
    if (m_flight || !frontCard())
        return;
    fly(Target::trash, std::nullopt);
}

void PracticeDeck::nudge()
{
    // The counters only grow, so two wrong keys in a row are still two changes for a view to see.
    ++m_nudges;
    ++m_hintPulse;
    emit changed();
    playProblemFeedback();
}

void PracticeDeck::fly(Target target, std::optional<Role> role)
{
    // Callers must have checked that there is a front card and no flight: takeFirst needs a
    // non-empty list, and a running flight would be overwritten. The pending digit ends with the
    // move.
    m_isPending = false;
    QList<PracticeCard> cards = m_cards->items();
    const PracticeCard card = cards.takeFirst();
    // Set before the list shrinks. Otherwise, with the last card, isFinished would be true for
    // anyone reading it as the list changes.
    m_flight = Flight {QUuid::createUuid(), card, target, std::move(role)};
    m_cards->setItems(cards);
    emit changed();
}

void PracticeDeck::land(const QString& flightID)
{
    // A repeated report finds no flight, or a newer one with another identifier, and counts
    // nothing.
    if (!m_flight || this->flightID() != flightID)
        return;
    // Nothing is filed: the flight's subfolder is only where the card was shown going.
    const Target target = m_flight->target;
    m_flight.reset();
    if (target == Target::trash)
        ++m_trashBump;
    else {
        ++m_filed;
        ++m_slotBump;
    }
    // The list was already shortened at takeoff, so it is empty here when the last card lands. The
    // counters are settled before the signal, and the last card plays its landing sound and then
    // the clear sound.
    const bool cleared = m_cards->items().isEmpty();
    if (cleared)
        ++m_confetti;
    emit changed();
    if (target == Target::trash)
        playTrashFeedback();
    else
        playLandFeedback(1, 0);
    if (cleared)
        playClearFeedback({1});
}

QList<QColor> PracticeDeck::confettiColors() const
{
    return QList<QColor> {design::projectColor(m_project.colorIndex)} + design::projectPalette();
}

// Sounds

QString PracticeDeck::soundChoice() const
{
    if (!m_preferences.boolValue(soundEffectsKey))
        return QStringLiteral("quiet");
    const QString style = m_preferences.stringValue(soundStyleKey);
    // A stored style that isn't recognised is reported as "other".
    return soundStyleFromName(style) ? style : QStringLiteral("other");
}

void PracticeDeck::chooseSound(const QString& choice)
{
    const std::optional<SoundStyle> style = soundStyleFromName(choice);
    // A choice that names no style switches the effects off and leaves the stored style alone.
    // Otherwise both settings are written before the sample plays, so that it is heard in the
    // style just chosen.
    m_preferences.setValue(soundEffectsKey, style.has_value());
    if (!style)
        return;
    m_preferences.setValue(soundStyleKey, soundStyleName(*style));
    playClearFeedback({1, 3, 5});
}
