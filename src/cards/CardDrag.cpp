/*
 * Follows one card from pick-up to drop. Each move passes through change, which notes the card,
 * finds the target under the pointer and stores the translation; end clears the drag, then asks
 * the model to file or trash the card. Both find their target through hitTest, so what is
 * highlighted and what receives the drop follow the same rule. Signals go out only when a value
 * really changes.
 */
#include "cards/CardDrag.h"

#include "app/AppModel.h"
#include "cards/CardGeometry.h"
#include "cards/FrameStore.h"
#include "engine/TriageModel.h"
#include "model/StoredForm.h"
#include "platform/Haptics.h"

CardDrag::CardDrag(QObject* parent)
    : QObject(parent)
{ }

void CardDrag::setTriageModel(TriageModel* model)
{
    if (m_model == model)
        return;
    m_model = model;
    emit triageModelChanged();
}

void CardDrag::setFrames(FrameStore* frames)
{
    if (m_frames == frames)
        return;
    m_frames = frames;
    emit framesChanged();
}

QString CardDrag::hitTest(const QPointF& location)
{
    if (!m_frames)
        return {};
    // Stays empty without a model, so that only the Trash can then be hit.
    QList<cards::SlotFrame> slotFrames;
    if (m_model && m_model->app()) {
        for (const Project& project : m_model->app()->projects().slotProjects())
            slotFrames.append({project.id, m_frames->frame(QStringLiteral("slot:") + stored::uuidText(project.id))});
    }
    return cards::dragTarget(location, slotFrames, m_frames->frame(QStringLiteral("trash")));
}

void CardDrag::change(const QString& cardURL, const QPointF& location, const QPointF& translation)
{
    // An empty URL means that no drag is active, so it can't start one.
    if (cardURL.isEmpty())
        return;
    if (m_cardURL != cardURL) {
        m_cardURL = cardURL;
        emit activeChanged();
    }
    const QString target = hitTest(location);
    // Each arrival over a target taps, even over the one just left.
    if (!target.isEmpty() && target != m_hovered)
        Haptics::shared().perform(Haptics::Pattern::Alignment);
    // Stored after the tap test, which needs the previous target. Going from a slot to a gap and
    // back stores the empty target in between, so the return taps again.
    setHovered(target);
    if (m_translation != translation) {
        m_translation = translation;
        emit translationChanged();
    }
}

QString CardDrag::end(const QPointF& location, const QPointF& translation)
{
    // Copied first, because finish clears it; finishing here ends the drag on every path below.
    const QString dragged = m_cardURL;
    finish();
    if (!m_model || dragged.isEmpty())
        return QStringLiteral("back");
    // Only the card that was picked up may be filed or thrown away.
    if (m_model->queue().isEmpty() || m_model->queue().first().url != dragged)
        return QStringLiteral("back");
    const std::optional<QRectF> deck = m_frames ? m_frames->frame(QStringLiteral("deck")) : std::nullopt;
    // Where the card was let go: a deck at (100, 200) with a translation of (50, -20) gives (150,
    // 180), the size unchanged.
    const QRectF dropFrame = deck.value_or(QRectF()).translated(translation);
    const QString target = hitTest(location);
    if (target == QLatin1String("trash")) {
        m_model->trash(dropFrame);
        return QStringLiteral("trash");
    }
    if (target.startsWith(QLatin1String("slot:"))) {
        const QUuid projectID = stored::uuidFromText(target.mid(5));
        // The conditional yields a copy of the list, so project stays valid even if filing changes
        // the application's own.
        for (const Project& project : m_model->app() ? m_model->app()->state().projects : QList<Project>()) {
            if (project.id == projectID) {
                m_model->fileDraggedCard(project, dropFrame);
                return QStringLiteral("slot");
            }
        }
        return QStringLiteral("none");
    }
    return QStringLiteral("back");
}

void CardDrag::cancel()
{
    finish();
}

void CardDrag::setHovered(const QString& hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    emit hoveredChanged();
}

// The card's URL goes last, so listeners to activeChanged find the target and translation already
// reset. A second call emits nothing.
void CardDrag::finish()
{
    setHovered({});
    if (!m_translation.isNull()) {
        m_translation = {};
        emit translationChanged();
    }
    if (!m_cardURL.isEmpty()) {
        m_cardURL.clear();
        emit activeChanged();
    }
}
