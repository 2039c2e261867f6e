/*
 * Turns a sitting's summary into printed lines and draws the paper behind them. ReceiptSheet
 * listens to its model and to that model's app; each signal makes it build the full list again
 * through receipt::lines, compare it with the list it holds and announce only a difference. The
 * functions in the receipt namespace keep no state between calls. ReceiptPaper knows nothing of
 * the lines: it asks tornEdges for an outline at its current size whenever it paints.
 */
#include "motion/ReceiptLines.h"

#include "app/AppModel.h"
#include "cards/CardText.h"
#include "cards/SoftShadow.h"
#include "engine/TriageModel.h"
#include "model/StoredForm.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace receipt {

namespace {

ReceiptLine plainLine(const QString& id, const QString& kind, const QString& text = {})
{
    ReceiptLine line;
    line.id = id;
    line.kind = kind;
    line.text = text;
    return line;
}

ReceiptLine labelLine(const QString& id, const QString& label, const QString& value)
{
    ReceiptLine line = plainLine(id, QStringLiteral("label"), label);
    line.value = value;
    return line;
}

// A project the lookup cannot find keeps its row, count and bar, under the plain name "Project"
// and with no colour. The id is built from the project's own id, so it stays the same when the
// project is renamed.
ReceiptLine projectLine(const SittingSummary::Row& row, const std::optional<Project>& project, qint64 largest)
{
    ReceiptLine line = plainLine(QStringLiteral("row ") + stored::uuidText(row.projectID), QStringLiteral("project"),
        project ? project->name : QStringLiteral("Project"));
    line.value = QString::number(row.files);
    line.hasColor = project.has_value();
    line.colorIndex = project ? project->colorIndex : 0;
    // Both sides become double first, since whole-number division would give 0 for a row below the
    // largest. With a largest of 12, a row of 3 files gets 0.25. The floor of 1 keeps the divisor
    // off zero.
    line.bar = std::clamp(double(row.files) / double(std::max<qint64>(largest, 1)), 0.0, 1.0);
    QStringList roles;
    for (const SittingSummary::RoleCount& role : row.roles)
        roles.append(role.name + u' ' + QString::number(role.files));
    line.roles = roles.join(QStringLiteral(" · "));
    return line;
}

} // namespace

QString durationText(double seconds)
{
    // The negated comparison also catches NaN, which would otherwise reach llround. From 60 on,
    // halves round up: 89 seconds give "1 min", 90 give "2 min".
    if (!(seconds >= 60))
        return QStringLiteral("Under a minute");
    return QString::number(std::llround(seconds / 60)) + QStringLiteral(" min");
}

QString whenText(const QString& sourceName, const QDateTime& endedAt, const QLocale& userLocale)
{
    // Without a language of the user's own (the C locale) the time would read with seconds.
    const QLocale locale = userLocale.language() == QLocale::C ? QLocale(QLocale::English) : userLocale;
    const QDateTime local = endedAt.toLocalTime();
    // The line wraps onto a few lines at most; a very long name gives up its middle so that the
    // time still shows.
    constexpr qsizetype longestName = 64;
    QString name = sourceName;
    if (name.size() > longestName) {
        // The ellipsis takes one place and whole-number division rounds down: (64 - 1) / 2 = 31
        // characters from each end, so a shortened name has 63.
        const qsizetype kept = (longestName - 1) / 2;
        name = name.left(kept) + QChar(0x2026) + name.right(kept);
    }
    return name + QStringLiteral(" · ") + cardText::abbreviatedDate(local, locale) + u' '
        + locale.toString(local.time(), QLocale::ShortFormat);
}

QList<ReceiptLine> lines(const SittingSummary& summary, const QString& sourceName, const ProjectLookup& project,
    const QDateTime& endedAt, const QLocale& locale)
{
    QList<ReceiptLine> lines;
    lines.append(plainLine(QStringLiteral("title"), QStringLiteral("title"), QStringLiteral("VARNHOLT")));
    lines.append(plainLine(QStringLiteral("when"), QStringLiteral("when"), whenText(sourceName, endedAt, locale)));
    lines.append(plainLine(QStringLiteral("rule1"), QStringLiteral("rule")));
    // The filed, trashed and bytes lines appear only above zero, while the time line below is
    // unconditional, so the block between the rules is not left empty.
    if (summary.filed > 0) {
        lines.append(labelLine(QStringLiteral("filed"), QStringLiteral("Filed"),
            summary.filed == 1 ? QStringLiteral("1 file") : QString::number(summary.filed) + QStringLiteral(" files")));
    }
    if (summary.trashed > 0)
        lines.append(labelLine(QStringLiteral("trashed"), QStringLiteral("Trashed"), QString::number(summary.trashed)));
    if (summary.bytes > 0) {
        lines.append(labelLine(QStringLiteral("bytes"), QStringLiteral("Out of ") + sourceName,
            cardText::byteCount(summary.bytes, locale)));
    }
    lines.append(labelLine(QStringLiteral("time"), QStringLiteral("Time"), durationText(summary.duration)));
    if (!summary.rows.isEmpty()) {
        lines.append(plainLine(QStringLiteral("rule2"), QStringLiteral("rule")));
        qint64 largest = 1;
        // The maximum is taken over all rows, even those past the limit, so the bars share one
        // scale whatever order the rows come in.
        for (const SittingSummary::Row& row : summary.rows)
            largest = std::max(largest, row.files);
        for (qsizetype index = 0; index < std::min<qsizetype>(summary.rows.size(), projectRows); ++index) {
            const SittingSummary::Row& row = summary.rows[index];
            // Calling an empty std::function throws, so without a lookup each row is treated as a
            // project not found.
            lines.append(projectLine(row, project ? project(row.projectID) : std::nullopt, largest));
        }
        // With 8 rows, 6 are printed and this line reads "+ 2 more projects".
        if (summary.rows.size() > projectRows) {
            lines.append(plainLine(QStringLiteral("more"), QStringLiteral("more"),
                QStringLiteral("+ ") + QString::number(summary.rows.size() - projectRows)
                    + QStringLiteral(" more projects")));
        }
    }
    lines.append(plainLine(QStringLiteral("rule3"), QStringLiteral("rule")));
    lines.append(plainLine(QStringLiteral("clear"), QStringLiteral("clear"), sourceName + QStringLiteral(" is clear")));
    lines.append(plainLine(QStringLiteral("bye"), QStringLiteral("bye"), QStringLiteral("See you next download")));
    return lines;
}

QString spokenText(const QList<ReceiptLine>& lines)
{
    QStringList spoken;
    for (const ReceiptLine& line : lines) {
        if (line.kind == QStringLiteral("rule"))
            continue;
        // A label line is read as "Filed, 3 files"; a project line adds its subfolders as a third
        // part when it has any.
        QStringList parts {line.text};
        if (!line.value.isEmpty())
            parts.append(line.value);
        if (!line.roles.isEmpty())
            parts.append(line.roles);
        spoken.append(parts.join(QStringLiteral(", ")));
    }
    return spoken.join(u'\n');
}

QList<QPointF> tornEdges(double width, double height)
{
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return {};
    constexpr double depth = 4;
    // A width of 100 gives int(12.5) = 12 teeth, each widened to 100 / 12 = 8.33 so that they fill
    // the edge exactly. The floor of 1 keeps the next division off zero for widths under 8.
    const int teeth = std::max(1, int(width * 0.125));
    const double tooth = width / teeth;
    QList<QPointF> points {{0, depth}};
    for (int index = 0; index < teeth; ++index) {
        points.append({index * tooth + tooth / 2, 0});
        points.append({index * tooth + tooth, depth});
    }
    // The top edge ended at (width, depth), so this point draws the right side. The bottom teeth
    // then run from right to left, and the repeated first point draws the left side.
    points.append({width, height - depth});
    for (int index = teeth - 1; index >= 0; --index) {
        points.append({index * tooth + tooth / 2, height});
        points.append({index * tooth, height - depth});
    }
    points.append(points.first());
    return points;
}

} // namespace receipt

ReceiptSheet::ReceiptSheet(QObject* parent)
    : QObject(parent)
{
}

TriageModel* ReceiptSheet::triageModel() const
{
    return m_model;
}

void ReceiptSheet::setTriageModel(TriageModel* model)
{
    if (m_model == model)
        return;
    // The old model and its app are disconnected while the pointer still leads to them; otherwise
    // their signals would go on triggering updates here.
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
        if (m_model->app())
            disconnect(m_model->app(), nullptr, this, nullptr);
    }
    m_model = model;
    if (m_model) {
        connect(m_model, &TriageModel::receiptChanged, this, &ReceiptSheet::update);
        // A project renamed, recoloured or removed while its receipt is shown.
        if (m_model->app())
            connect(m_model->app(), &AppModel::stateChanged, this, &ReceiptSheet::update);
    }
    emit triageModelChanged();
    update();
}

void ReceiptSheet::markPrinted()
{
    if (!m_model || !m_model->receipt())
        return;
    // The sitting is read now, not when the queued call runs, so the call names the receipt shown
    // at this moment even if another has replaced it by then.
    const int sitting = m_model->receipt()->sitting;
    QMetaObject::invokeMethod(
        m_model.data(), [model = m_model, sitting] {
            if (model)
                model->markReceiptPrinted(sitting);
        }, Qt::QueuedConnection);
}

void ReceiptSheet::update()
{
    // Without a model or a receipt the list stays empty, which clears lines shown earlier.
    QList<ReceiptLine> lines;
    if (m_model && m_model->receipt()) {
        const Receipt& shown = *m_model->receipt();
        const AppModel* app = m_model->app();
        // Captures the app as a plain pointer, which is enough because the lookup is used only
        // inside the call to receipt::lines below.
        const receipt::ProjectLookup project = [app](const QUuid& id) -> std::optional<Project> {
            if (!app)
                return std::nullopt;
            for (const Project& candidate : app->state().projects) {
                if (candidate.id == id)
                    return candidate;
            }
            return std::nullopt;
        };
        lines = receipt::lines(shown, m_model->sourceName(), project, shown.endedAt);
    }
    // The comparison covers every field of a line, so a new name or colour counts as a change,
    // while app changes that touch no printed line stop here.
    if (lines == m_lines)
        return;
    m_lines = lines;
    emit linesChanged();
}

ReceiptPaper::ReceiptPaper(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The number and width of the teeth follow from the size, so a resize needs a fresh paint.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void ReceiptPaper::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void ReceiptPaper::paint(QPainter* painter)
{
    // The padding is 2 * 14 + 8 = 36, so an item of 272 by 472 holds a paper of 200 by 400. An
    // item of 72 or less on either side has no room for paper and draws nothing.
    const qreal pad = shadowPadding();
    const QRectF paper = boundingRect().adjusted(pad, pad, -pad, -pad);
    if (paper.width() <= 0 || paper.height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The shadow goes first so that the paper covers its middle. The outline comes back with its
    // corner at the origin and has to be moved to the paper's place inside the padding.
    softShadow::drawRoundedShadow(painter, paper, 0, shadowRadius, shadowOffsetY, 0.25);
    QPolygonF outline(receipt::tornEdges(paper.width(), paper.height()));
    outline.translate(paper.topLeft());
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPolygon(outline);
}
