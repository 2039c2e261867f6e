#pragma once

// The practice holds only a copy of a project and pretend cards: it has no way to the files, the
// application model or the moves log, so practising can never move or record anything.
#include "engine/KeyedListModel.h"
#include "model/FileKind.h"
#include "model/Project.h"
#include "onboarding/RoleChipList.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Preferences;

// One pretend file of the practice deck.
struct PracticeCard
{
    QUuid id;
    QString name;
    FileKind kind = FileKind::other;
    QString origin;
    QString size; // as shown
    bool isDuplicate = false; // can only go to the Trash
    bool isSuggested = false; // Return files it without a digit

    friend bool operator==(const PracticeCard&, const PracticeCard&) = default;
};

class PracticeCardList : public KeyedListModel<PracticeCard>
{
    Q_OBJECT

public:
    enum RoleName {
        CardIDRole = Qt::UserRole + 1,
        NameRole,
        KindRole, // the kind's stored name
        OriginRole,
        SizeRole,
        IsDuplicateRole,
        IsSuggestedRole,
        SuggestionRole, // the suggested subfolder's label; empty for the project folder itself
    };

    explicit PracticeCardList(const Project& project, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const PracticeCard& card) const override { return card.id.toString(); }

private:
    Project m_project;
};

// The practice page's deck of three pretend cards that teaches the sorting keys: the project's
// digit and a subfolder letter, Return for a suggestion, Delete for a duplicate. Keys are read by
// the sorting screen's own key map, so what is learnt here works there. At most one card is in
// the air; its landing, reported by the view, counts it and plays its sound.
class PracticeDeck : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding model")
    Q_PROPERTY(QString projectName READ projectName CONSTANT)
    Q_PROPERTY(int colorIndex READ colorIndex CONSTANT)
    Q_PROPERTY(bool hasSubfolders READ hasSubfolders CONSTANT)
    Q_PROPERTY(QAbstractListModel* subfolders READ subfolderList CONSTANT)
    Q_PROPERTY(QAbstractListModel* cards READ cardList CONSTANT)
    Q_PROPERTY(int cardCount READ cardCount NOTIFY changed)
    Q_PROPERTY(bool isPending READ isPending NOTIFY changed)
    Q_PROPERTY(bool isFinished READ isFinished NOTIFY changed)
    Q_PROPERTY(QString suggestedRoleID READ suggestedRoleID NOTIFY changed)
    Q_PROPERTY(int filed READ filed NOTIFY changed)
    Q_PROPERTY(int slotBump READ slotBump NOTIFY changed)
    Q_PROPERTY(int trashBump READ trashBump NOTIFY changed)
    Q_PROPERTY(int nudges READ nudges NOTIFY changed)
    Q_PROPERTY(int hintPulse READ hintPulse NOTIFY changed)
    Q_PROPERTY(int confetti READ confetti NOTIFY changed)
    Q_PROPERTY(QString flightID READ flightID NOTIFY changed)
    Q_PROPERTY(bool flightToTrash READ flightToTrash NOTIFY changed)
    Q_PROPERTY(QString flightName READ flightName NOTIFY changed)
    Q_PROPERTY(QString flightKind READ flightKind NOTIFY changed)
    Q_PROPERTY(QString flightOrigin READ flightOrigin NOTIFY changed)
    Q_PROPERTY(QString flightSize READ flightSize NOTIFY changed)
    Q_PROPERTY(bool flightIsDuplicate READ flightIsDuplicate NOTIFY changed)
    Q_PROPERTY(int legendLine READ legendLine NOTIFY changed)
    Q_PROPERTY(QString legendLead READ legendLead NOTIFY changed)
    Q_PROPERTY(QString legendCap READ legendCap NOTIFY changed)
    Q_PROPERTY(QString legendTail READ legendTail NOTIFY changed)
    Q_PROPERTY(QString legendKey READ legendKey NOTIFY changed)
    Q_PROPERTY(QString soundChoice READ soundChoice NOTIFY soundChoiceChanged)
    Q_PROPERTY(QList<QColor> confettiColors READ confettiColors CONSTANT)

public:
    enum class Target { slot, trash };

    struct Flight
    {
        QUuid id;
        PracticeCard card;
        Target target = Target::slot;
        std::optional<Role> role; // none for the Trash; never used to file anything

        friend bool operator==(const Flight&, const Flight&) = default;
    };

    // The settings the sound card writes are `preferences`, the ones the feedback reads.
    PracticeDeck(const Project& project, Preferences& preferences, QObject* parent = nullptr);

    // The three cards every practice starts with.
    static QList<PracticeCard> lesson();

    const Project& project() const { return m_project; }
    QString projectName() const { return m_project.name; }
    int colorIndex() const { return m_project.colorIndex; }
    bool hasSubfolders() const { return !m_project.roles.isEmpty(); }
    RoleChipList* subfolders() const { return m_subfolders; }
    QAbstractListModel* subfolderList() const { return m_subfolders; }
    PracticeCardList* cards() const { return m_cards; }
    QAbstractListModel* cardList() const { return m_cards; }
    int cardCount() const { return int(m_cards->items().size()); }
    std::optional<PracticeCard> frontCard() const;
    bool isPending() const { return m_isPending; }
    bool isFinished() const { return m_cards->items().isEmpty() && !m_flight; }
    std::optional<Role> suggestedRole() const;
    QString suggestedRoleID() const;
    const std::optional<Flight>& flight() const { return m_flight; }
    int filed() const { return m_filed; }
    int slotBump() const { return m_slotBump; }
    int trashBump() const { return m_trashBump; }
    int nudges() const { return m_nudges; }
    int hintPulse() const { return m_hintPulse; }
    int confetti() const { return m_confetti; }

    QString flightID() const;
    bool flightToTrash() const { return m_flight && m_flight->target == Target::trash; }
    QString flightName() const { return m_flight ? m_flight->card.name : QString(); }
    QString flightKind() const;
    QString flightOrigin() const { return m_flight ? m_flight->card.origin : QString(); }
    QString flightSize() const { return m_flight ? m_flight->card.size : QString(); }
    bool flightIsDuplicate() const { return m_flight && m_flight->card.isDuplicate; }

    // The one line under the deck that names the next key: its number (1 finished, 2 empty,
    // 3 duplicate, 4 suggestion, 5 pending, 6 digit with subfolders, 7 digit without), the words
    // before the key cap, the cap and the words after it.
    int legendLine() const;
    QString legendLead() const;
    QString legendCap() const;
    QString legendTail() const;
    // Changes whenever the legend must change.
    QString legendKey() const;

    // The project's colour, then the whole palette.
    QList<QColor> confettiColors() const;

    // "notes", "classic" or "quiet", as the settings say.
    QString soundChoice() const;

    // One key press (a Qt key, its modifiers and text); true when it was used.
    Q_INVOKABLE bool handleKey(int key, int modifiers, const QString& text);
    Q_INVOKABLE void pressProjectDigit();
    // A subfolder tile, by the role's identifier.
    Q_INVOKABLE void fileInto(const QString& roleID);
    void file(const Role& role);
    Q_INVOKABLE void acceptSuggestion();
    Q_INVOKABLE void toss();
    // The legend's key cap, clicked: what its key would do (a digit cap sets the pending digit
    // rather than toggling it).
    Q_INVOKABLE void pressLegendCap();
    // The view reports that the flight with this identifier arrived; any other is ignored, so a
    // flight lands once.
    Q_INVOKABLE void land(const QString& flightID);
    Q_INVOKABLE void chooseSound(const QString& choice);

signals:
    void changed();
    void soundChoiceChanged();

private:
    void nudge();
    void fly(Target target, std::optional<Role> role);
    void setPending(bool pending);

    Project m_project;
    Preferences& m_preferences;
    RoleChipList* m_subfolders;
    PracticeCardList* m_cards;
    std::optional<Flight> m_flight;
    bool m_isPending = false;
    int m_filed = 0;
    int m_slotBump = 0;
    int m_trashBump = 0;
    int m_nudges = 0;
    int m_hintPulse = 0;
    int m_confetti = 0;
};
