#pragma once

#include "engine/SittingSummary.h"
#include "model/Project.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class TriageModel;

// One printed line of a sitting's receipt, as the receipt view draws it.
struct ReceiptLine
{
    Q_GADGET
    QML_VALUE_TYPE(receiptLine)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    // "title", "when", "rule", "label", "project", "more", "clear" or "bye".
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    // A label row's value; a project row's file count.
    Q_PROPERTY(QString value MEMBER value CONSTANT)
    // A project row's project colour; none (grey) for a project that no longer exists.
    Q_PROPERTY(bool hasColor MEMBER hasColor CONSTANT)
    Q_PROPERTY(int colorIndex MEMBER colorIndex CONSTANT)
    // A project row's bar, as a share of the full width (its minimum length is the view's).
    Q_PROPERTY(double bar MEMBER bar CONSTANT)
    // A project row's subfolders with their counts, most files first; empty for none.
    Q_PROPERTY(QString roles MEMBER roles CONSTANT)

public:
    QString id;
    QString kind;
    QString text;
    QString value;
    bool hasColor = false;
    int colorIndex = 0;
    double bar = 0;
    QString roles;

    friend bool operator==(const ReceiptLine&, const ReceiptLine&) = default;
};

struct ReceiptLineList
{
    Q_GADGET
    QML_FOREIGN(QList<ReceiptLine>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(ReceiptLine)
};

namespace receipt {

using ProjectLookup = std::function<std::optional<Project>(const QUuid&)>;

// At most this many projects get a row of their own; the rest are counted on one line.
inline constexpr int projectRows = 6;

// "Under a minute", else the minutes rounded: "1 min", "3 min".
QString durationText(double seconds);

// The source's name, then when the sitting ended in the locale's abbreviated date and short time.
QString whenText(const QString& sourceName, const QDateTime& endedAt, const QLocale& locale = QLocale());

// The lines of the receipt, in print order; a line that has nothing to say is left out.
QList<ReceiptLine> lines(const SittingSummary& summary, const QString& sourceName, const ProjectLookup& project,
    const QDateTime& endedAt, const QLocale& locale = QLocale());

// What a screen reader reads for the whole receipt: every line but the rules, one per line.
QString spokenText(const QList<ReceiptLine>& lines);

// The outline of the paper: zigzag teeth of about 8 points along the top and the bottom edge,
// straight sides. A closed polygon, first point repeated at the end.
QList<QPointF> tornEdges(double width, double height);

} // namespace receipt

// The lines of a sorting model's receipt for the receipt view, kept in step with the receipt and
// with the projects it names. Tells a change only when the lines really change.
class ReceiptSheet : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("engine/TriageModel.h")
    Q_PROPERTY(TriageModel* triageModel READ triageModel WRITE setTriageModel NOTIFY triageModelChanged)
    Q_PROPERTY(QList<ReceiptLine> lines READ lines NOTIFY linesChanged)
    Q_PROPERTY(QString spokenText READ spokenText NOTIFY linesChanged)

public:
    explicit ReceiptSheet(QObject* parent = nullptr);

    TriageModel* triageModel() const;
    void setTriageModel(TriageModel* model);
    const QList<ReceiptLine>& lines() const { return m_lines; }
    QString spokenText() const { return receipt::spokenText(m_lines); }
    // Notes on the model that the receipt shown now has been printed, once the current event is
    // over: the receipt changes with it, and views made from it are still being set up.
    Q_INVOKABLE void markPrinted();

signals:
    void triageModelChanged();
    void linesChanged();

private:
    void update();

    QPointer<TriageModel> m_model;
    QList<ReceiptLine> m_lines;
};

// The receipt's strip of paper: torn along the top and the bottom, over a soft shadow. The item
// reaches `shadowPadding` beyond the paper on every side: lay it out with anchors.margins:
// -shadowPadding.
class ReceiptPaper : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal shadowPadding READ shadowPadding CONSTANT)

public:
    explicit ReceiptPaper(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    static qreal shadowPadding() { return 2 * shadowRadius + shadowOffsetY; }

    void paint(QPainter* painter) override;

signals:
    void colorChanged();

private:
    static constexpr qreal shadowRadius = 14;
    static constexpr qreal shadowOffsetY = 8;

    QColor m_color = Qt::white;
};
