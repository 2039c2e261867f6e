#pragma once

#include "model/FileItem.h"
#include "model/Source.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <utility>

class AppModel;

// One new card in the tray panel.
struct InboxRow
{
    Q_GADGET
    QML_VALUE_TYPE(inboxRow)
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(int companionCount MEMBER companionCount CONSTANT)
    Q_PROPERTY(QString companionsText MEMBER companionsText CONSTANT)
    Q_PROPERTY(QString domainText MEMBER domainText CONSTANT)
    Q_PROPERTY(QDateTime addedDate MEMBER addedDate CONSTANT) // invalid when unknown
    // Not listed before the latest change: the row moves in when the panel is in view.
    Q_PROPERTY(bool inserted MEMBER inserted CONSTANT)

public:
    QString url;
    QString kind;
    QString title;
    int companionCount = 0;
    QString companionsText; // "+2 ·" for a group, else empty
    QString domainText; // "example.com ·", or empty
    QDateTime addedDate;
    bool inserted = false;

    friend bool operator==(const InboxRow&, const InboxRow&) = default;
};

struct InboxRowList
{
    Q_GADGET
    QML_FOREIGN(QList<InboxRow>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(InboxRow)
};

// The new cards of one source: its first five rows, and how many more there are.
struct InboxSection
{
    Q_GADGET
    QML_VALUE_TYPE(inboxSection)
    Q_PROPERTY(QString sourceID MEMBER sourceID CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    Q_PROPERTY(QString countText MEMBER countText CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    // The count the section showed before the latest change: the header counts up from it.
    Q_PROPERTY(int countBefore MEMBER countBefore CONSTANT)
    Q_PROPERTY(QList<InboxRow> rows MEMBER rows CONSTANT)
    Q_PROPERTY(QString moreText MEMBER moreText CONSTANT)
    Q_PROPERTY(QString sortText MEMBER sortText CONSTANT)

public:
    QString sourceID;
    QString name;
    QString symbol;
    QString countText; // "1 new", "12 new"
    int count = 0;
    int countBefore = 0;
    QList<InboxRow> rows;
    QString moreText; // "and 7 more", or empty
    QString sortText; // "Sort Downloads"

    friend bool operator==(const InboxSection&, const InboxSection&) = default;

    static constexpr int shownRows = 5;
    // `cards`: the first new cards, of `cardCount` in all (their number when negative).
    static InboxSection make(const Source& source, const QList<FileItem>& cards, qsizetype cardCount = -1);
    // Marks what changed since `before` (the sections shown until now).
    void compareWith(const QList<InboxSection>& before);
};

struct InboxSectionList
{
    Q_GADGET
    QML_FOREIGN(QList<InboxSection>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(InboxSection)
};

// A source whose folder cannot be read.
struct InboxProblem
{
    Q_GADGET
    QML_VALUE_TYPE(inboxProblem)
    Q_PROPERTY(QString sourceID MEMBER sourceID CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)

public:
    QString sourceID;
    QString text; // "Can’t read Downloads"

    friend bool operator==(const InboxProblem&, const InboxProblem&) = default;
};

struct InboxProblemList
{
    Q_GADGET
    QML_FOREIGN(QList<InboxProblem>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(InboxProblem)
};

// What the tray panel shows, read from the application model's inbox and followed as it changes,
// each change compared with what was shown before it, and the panel's actions. It never marks anything seen:
// the sorting screen does.
class InboxPanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<InboxSection> sections READ sections NOTIFY changed)
    Q_PROPERTY(QList<InboxProblem> problems READ problems NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    explicit InboxPanelModel(QObject* parent = nullptr);
    explicit InboxPanelModel(AppModel* app, QObject* parent = nullptr);

    QList<InboxSection> sections() const;
    QList<InboxProblem> problems() const;
    int count() const;

    // Shows the main window, first selecting the source when an id is given.
    Q_INVOKABLE void openSource(const QString& sourceID);
    Q_INVOKABLE void quit();

signals:
    void changed();

private:
    struct Shown
    {
        QList<InboxSection> sections;
        QList<InboxProblem> problems;
        int count = 0;

        friend bool operator==(const Shown&, const Shown&) = default;
    };

    Shown read() const;
    void refresh();

    QPointer<AppModel> m_app;
    Shown m_shown; // as read, before comparing
    QList<InboxSection> m_sections; // as shown, compared with what was shown before
};
