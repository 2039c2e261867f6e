/*
 * Paints a slowly drifting colour field on the CPU as a 48 by 32 picture and lets the scene graph
 * stretch it over the item. Input and expose events on the window reach wake(), which restarts the
 * input clock; updateRunning() then decides whether the timer runs. Each tick() adds to m_drift,
 * sets m_imageChanged and asks for an update, and updatePaintNode() renders the picture again only
 * when that flag is set. The timer is started and stopped in updateRunning() alone, which keeps
 * isMovingChanged in step with isMoving().
 */
#include "onboarding/OnboardingBackdrop.h"

#include "motion/Motion.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <cmath>

namespace {

// The picture is small: the scene graph's smooth scaling does the rest.
constexpr QSize pictureSize(48, 32);
constexpr int frameMilliseconds = 34; // at most 30 frames a second

} // namespace

OnboardingBackdrop::OnboardingBackdrop(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph would not call updatePaintNode() and nothing would be
    // drawn.
    setFlag(ItemHasContents);
    m_timer.setInterval(frameMilliseconds);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &OnboardingBackdrop::tick);
    connect(&Motion::shared(), &Motion::reducedChanged, this, &OnboardingBackdrop::updateRunning);
    connect(this, &QQuickItem::visibleChanged, this, &OnboardingBackdrop::updateRunning);
    // The clock starts with the item, so the field may move for its first 30 seconds before there
    // has been any input.
    m_sinceInput.start();
}

OnboardingBackdrop::~OnboardingBackdrop()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void OnboardingBackdrop::setColors(const QList<QColor>& colors)
{
    if (m_colors == colors)
        return;
    m_colors = colors;
    m_imageChanged = true;
    update();
    emit colorsChanged();
}

std::array<QColor, 9> OnboardingBackdrop::meshColors(const QList<QColor>& colors, const QColor& accent)
{
    const QList<QColor> c = colors.isEmpty() ? QList<QColor> {accent} : colors;
    // Indexes wrap around, so a short list still fills the five coloured points: with three
    // colours, at(3) is the first again and at(5) the third.
    const auto at = [&](qsizetype index) { return c[index % c.size()]; };
    const QColor clear(0, 0, 0, 0);
    return {at(1), clear, at(3), clear, at(0), clear, at(5), clear, at(2)};
}

QPointF OnboardingBackdrop::centre(double t)
{
    return {0.5 + 0.18 * std::sin(0.31 * t), 0.5 + 0.14 * std::cos(0.23 * t)};
}

QImage OnboardingBackdrop::render(const std::array<QColor, 9>& colors, QPointF centre, QSize size)
{
    // Each of the nine points spreads its colour with a smooth fall-off; clear points pull the
    // colour towards nothing, as a mesh's clear vertices do.
    const std::array<QPointF, 9> points {QPointF(0, 0), QPointF(0.5, 0), QPointF(1, 0), QPointF(0, 0.5),
        centre, QPointF(1, 0.5), QPointF(0, 1), QPointF(0.5, 1), QPointF(1, 1)};
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<uchar*>(image.scanLine(y));
        const double v = size.height() > 1 ? double(y) / (size.height() - 1) : 0.5;
        for (int x = 0; x < size.width(); ++x) {
            const double u = size.width() > 1 ? double(x) / (size.width() - 1) : 0.5;
            double total = 0, r = 0, g = 0, b = 0, a = 0;
            for (size_t i = 0; i < points.size(); ++i) {
                const double du = u - points[i].x();
                const double dv = v - points[i].y();
                // Weight falls with squared distance: 1 at the point itself, about 0.37 at 0.3
                // away and about 0.06 at 0.5 away.
                const double weight = std::exp(-(du * du + dv * dv) / 0.09);
                const double alpha = colors[i].alphaF();
                total += weight;
                r += weight * colors[i].redF() * alpha;
                g += weight * colors[i].greenF() * alpha;
                b += weight * colors[i].blueF() * alpha;
                a += weight * alpha;
            }
            // Dividing by the weight of all nine points, the clear ones included, lets those thin
            // the colour out. The sums already carry alpha, so each channel stays at or below the
            // alpha byte, as the premultiplied format requires.
            line[4 * x] = uchar(std::lround(255 * r / total));
            line[4 * x + 1] = uchar(std::lround(255 * g / total));
            line[4 * x + 2] = uchar(std::lround(255 * b / total));
            line[4 * x + 3] = uchar(std::lround(255 * a / total));
        }
    }
    return image;
}

void OnboardingBackdrop::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange) {
        if (m_window) {
            // The old window must lose both the filter and its connection, or its events would go
            // on driving this item after the move.
            m_window->removeEventFilter(this);
            disconnect(m_window, nullptr, this, nullptr);
        }
        m_window = value.window;
        if (m_window) {
            m_window->installEventFilter(this);
            connect(m_window, &QWindow::visibilityChanged, this, &OnboardingBackdrop::updateRunning);
        }
        updateRunning();
    }
    QQuickItem::itemChange(change, value);
}

bool OnboardingBackdrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::Expose:
        wake();
        break;
    default:
        break;
    }
    // The filter only watches: the event goes on to the base class, so the window still gets its
    // input.
    return QQuickItem::eventFilter(watched, event);
}

void OnboardingBackdrop::wake()
{
    m_sinceInput.restart();
    updateRunning();
}

void OnboardingBackdrop::updateRunning()
{
    const bool shown = isVisible() && m_window && m_window->isVisible()
        && m_window->visibility() != QWindow::Minimized && m_window->isExposed();
    const bool run = shown && !Motion::shared().reduced() && m_sinceInput.elapsed() < awakeMilliseconds;
    // Leaving when nothing changes matters on every mouse move: starting again would reset
    // m_sinceTick and the timer's interval, and the field would hardly advance.
    if (run == m_timer.isActive())
        return;
    if (run) {
        // Restarted here so that the first tick doesn't count the time spent at rest.
        m_sinceTick.start();
        m_timer.start();
    } else {
        m_timer.stop();
    }
    emit isMovingChanged();
}

// A step is capped at 4 × 34 = 136 ms: after a two-second stall the field moves on by 0.136 s
// instead of jumping. The closing updateRunning() is what stops the timer once the time since the
// last input has run out.
void OnboardingBackdrop::tick()
{
    // Only the time spent moving counts, so the field goes on from where it rested.
    m_drift += std::min<qint64>(m_sinceTick.restart(), 4 * frameMilliseconds) / 1000.0;
    m_imageChanged = true;
    update();
    updateRunning();
}

// Qt calls this on the render thread while the GUI thread is blocked, so the members can be read
// here without a lock.
QSGNode* OnboardingBackdrop::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    if (width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when a new one is set or the node goes, so each rendered
        // picture replaces the last without piling up.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_imageChanged = true;
    }
    if (m_imageChanged) {
        const double t = Motion::shared().reduced() ? 0 : m_drift;
        const QColor accent = window()->color().lightness() < 128 ? QColor(255, 159, 10) : QColor(178, 84, 0);
        m_image = render(meshColors(m_colors, accent), centre(t), pictureSize);
        node->setTexture(window()->createTextureFromImage(m_image));
        m_imageChanged = false;
    }
    node->setRect(boundingRect());
    return node;
}
