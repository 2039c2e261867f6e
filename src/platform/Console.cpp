/*
 * Writes UTF-8 and flushes at once, so buffering can't hold the line back.
 */
#include "platform/Console.h"

#include <cstdio>

void printConsoleLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
