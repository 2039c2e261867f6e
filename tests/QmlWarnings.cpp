#include "QmlWarnings.h"

#include <QQmlError>

namespace {

QStringList* activeMessages = nullptr;
QtMessageHandler previousHandler = nullptr;

// Qt's own bookkeeping, not a fault of a view: its animation timer says so now and then when a
// window's render loop stops its clock twice on a busy machine.
bool isQtNoise(const QString& message)
{
    return message.startsWith(QLatin1StringView("QUnifiedTimer::stopAnimationDriver: driver is not running"));
}

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (activeMessages && type != QtDebugMsg && type != QtInfoMsg && !isQtNoise(message))
        activeMessages->append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

QmlWarnings::QmlWarnings(QQmlEngine& engine)
{
    engine.setOutputWarningsToStandardError(true);
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [this](const QList<QQmlError>& errors) {
        for (const QQmlError& error : errors)
            m_messages.append(error.toString());
    });
    activeMessages = &m_messages;
    previousHandler = qInstallMessageHandler(collect);
}

QmlWarnings::~QmlWarnings()
{
    qInstallMessageHandler(previousHandler);
    activeMessages = nullptr;
}

QStringList QmlWarnings::messages() const
{
    m_messages.removeDuplicates();
    return m_messages;
}
