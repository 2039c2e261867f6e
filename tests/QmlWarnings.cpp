#include "QmlWarnings.h"

#include <QQmlError>

namespace {

QStringList* activeMessages = nullptr;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (activeMessages && type != QtDebugMsg && type != QtInfoMsg)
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
