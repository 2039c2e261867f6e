/*
 * Builds error texts; what() stores its UTF-8 bytes in the exception, so the returned pointer
 * holds until the next what() call or the exception's end.
 */
#include "platform/Failure.h"

#include <cstring>

const char* Failure::what() const noexcept
{
    m_what = message().toUtf8();
    return m_what.constData();
}

SystemError SystemError::fromErrno(const QString& action, int code)
{
    return SystemError(
        QStringLiteral("Couldn't %1: %2.").arg(action, QString::fromLocal8Bit(std::strerror(code))), code);
}

SystemError::SystemError(QString message, int code)
    : m_message(std::move(message))
    , m_code(code)
{ }
