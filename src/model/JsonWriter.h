#pragma once

#include <QByteArray>
#include <QList>
#include <QStringView>

// A streaming writer of indented JSON. The state file is written after every filed file, on the
// main thread, so it is encoded straight from the records instead of through a QJsonDocument,
// which costs several times more. Callers write object keys in sorted order.
class JsonWriter
{
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    void key(QStringView key);
    void value(QStringView text);
    void value(const char* text) { value(QLatin1StringView(text)); }
    void value(QLatin1StringView text);
    void value(qint64 number);
    void value(int number) { value(qint64(number)); }
    void value(double number);
    void value(bool flag);

    template<typename T> void member(QStringView name, const T& content)
    {
        key(name);
        value(content);
    }

    QByteArray take();

private:
    void beforeValue();
    void newline();
    void writeString(QStringView text);
    void writeText(QStringView text); // UTF-8 with JSON escapes, no surrogates alone

    QByteArray m_out;
    QList<int> m_counts; // members written so far, per open container
    bool m_afterKey = false;
};
