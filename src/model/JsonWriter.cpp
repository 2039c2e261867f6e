/*
 * Writes JSON as UTF-8 text, indented by four spaces for each open level. m_counts is a stack with
 * one entry per open object or array: its size is the depth, and each entry is the number of
 * members begun there. Keys and values pass through beforeValue(), which uses that stack and
 * m_afterKey to place commas and line breaks. Callers must close what they open, give each key one
 * value and call take() last.
 */
#include "model/JsonWriter.h"

#include <charconv>
#include <cmath>

void JsonWriter::newline()
{
    m_out += '\n';
    m_out.append(m_counts.size() * 4, ' ');
}

void JsonWriter::beforeValue()
{
    // The key has already been counted and placed, so its value stays on the same line. For two
    // members, the first key finds 0 and writes no comma; the second finds 1 and writes one.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_counts.isEmpty())
        return;
    if (m_counts.last()++ > 0)
        m_out += ',';
    newline();
}

void JsonWriter::beginObject()
{
    beforeValue();
    m_out += '{';
    m_counts.append(0);
}

void JsonWriter::endObject()
{
    // Taken off before the line break, so the brace lines up with the line that opened it. An
    // empty object stays "{}" on one line.
    const int count = m_counts.takeLast();
    if (count > 0)
        newline();
    m_out += '}';
}

void JsonWriter::beginArray()
{
    beforeValue();
    m_out += '[';
    m_counts.append(0);
}

void JsonWriter::endArray()
{
    const int count = m_counts.takeLast();
    if (count > 0)
        newline();
    m_out += ']';
}

void JsonWriter::key(QStringView key)
{
    beforeValue();
    writeString(key);
    m_out += ": ";
    m_afterKey = true;
}

void JsonWriter::value(QStringView text)
{
    beforeValue();
    writeString(text);
}

void JsonWriter::value(QLatin1StringView text)
{
    value(QStringView(QString(text)));
}

void JsonWriter::value(qint64 number)
{
    beforeValue();
    // The longest number, "-9223372036854775808", takes 20 characters, so the conversion always
    // fits.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, result.ptr - buffer);
}

void JsonWriter::value(double number)
{
    beforeValue();
    // JSON has no way to write infinity or NaN.
    if (!std::isfinite(number)) {
        m_out += "null";
        return;
    }
    // The shortest text that reads back as the same double.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, result.ptr - buffer);
}

void JsonWriter::value(bool flag)
{
    beforeValue();
    m_out += flag ? "true" : "false";
}

namespace {

constexpr char hex[] = "0123456789abcdef";

// True for a high surrogate with no low one after it, or a low one with no high one before it.
// Neither half of a proper pair counts.
bool isLoneSurrogate(QStringView text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    if (QChar::isHighSurrogate(unit))
        return at + 1 >= text.size() || !QChar::isLowSurrogate(text[at + 1].unicode());
    return QChar::isLowSurrogate(unit) && (at == 0 || !QChar::isHighSurrogate(text[at - 1].unicode()));
}

} // namespace

// A path carries each byte that is not UTF-8 as a lone surrogate, which UTF-8 cannot hold: it is
// written as a \u escape, which the JSON reader gives back as that same surrogate.
void JsonWriter::writeString(QStringView text)
{
    m_out += '"';
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!isLoneSurrogate(text, at))
            continue;
        writeText(text.mid(start, at - start));
        const char16_t unit = text[at].unicode();
        const char escape[]
            = {'\\', 'u', hex[unit >> 12], hex[(unit >> 8) & 15], hex[(unit >> 4) & 15], hex[unit & 15]};
        m_out.append(escape, 6);
        start = at + 1;
    }
    writeText(text.mid(start));
    m_out += '"';
}

void JsonWriter::writeText(QStringView text)
{
    // The bytes of a character beyond ASCII are all 0x80 or above, so they match no case below and
    // are written unchanged.
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"':
            m_out += "\\\"";
            break;
        case '\\':
            m_out += "\\\\";
            break;
        case '\n':
            m_out += "\\n";
            break;
        case '\r':
            m_out += "\\r";
            break;
        case '\t':
            m_out += "\\t";
            break;
        case '\b':
            m_out += "\\b";
            break;
        case '\f':
            m_out += "\\f";
            break;
        default:
            if (byte < 0x20) {
                const char escape[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15]};
                m_out.append(escape, 6);
            } else {
                m_out += c;
            }
        }
    }
}

QByteArray JsonWriter::take()
{
    m_out += '\n';
    // Hands over the text and leaves the buffer empty for another document.
    return std::exchange(m_out, {});
}
