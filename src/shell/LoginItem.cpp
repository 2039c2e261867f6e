/*
 * Keeps the login choice in a desktop entry on disk and caches none of it, so each query reads the
 * file again and sees what the desktop changed there. Turning it on rewrites the whole entry and
 * turning it off deletes it. The command passes through two layers, argument quoting and then
 * value escaping, whose order must stay. File errors travel as exceptions out of setEnabled, and
 * change turns them into text for views.
 */
#include "shell/LoginItem.h"

#include "platform/Failure.h"
#include "shell/LaunchDecision.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

SystemError changeFailure(QString description)
{
    if (!description.endsWith(u'.'))
        description += u'.';
    return SystemError(description);
}

// A desktop entry's value is unescaped as a string first, then split into quoted arguments, so a
// backslash in a quoted argument is doubled twice.
QString quotedArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString escapedValue(const QString& value)
{
    QString escaped;
    // One pass over the input, so the backslashes added here are not escaped again. A path
    // /opt/a$b arrives quoted as "/opt/a\$b" and leaves as "/opt/a\\$b".
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'%')
            escaped += QStringLiteral("%%"); // a field code otherwise
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

LoginItem::LoginItem(QString entryPath, QString programPath, QObject* parent)
    : QObject(parent)
    , m_entryPath(std::move(entryPath))
    , m_programPath(std::move(programPath))
{ }

LoginItem* LoginItem::create(QQmlEngine*, QJSEngine*)
{
    return new LoginItem(defaultEntryPath(), QCoreApplication::applicationFilePath());
}

QString LoginItem::defaultEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/varnholt.desktop");
}

QString LoginItem::execValue(const QString& programPath)
{
    // The flag stays outside the quotes to arrive as an argument of its own, which isAutostart
    // compares whole.
    return escapedValue(quotedArgument(programPath) + u' ' + QLatin1StringView(launch::autostartFlag));
}

QByteArray LoginItem::entryText(const QString& programPath)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Varnholt\n"
                                        "Exec=%1\n"
                                        "Icon=varnholt\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execValue(programPath));
    return text.toUtf8();
}

LoginItem::State LoginItem::currentState() const
{
    QFile file(m_entryPath);
    // A missing entry and one that cannot be read both count as off.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return State::Off;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1StringView("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Skips blank lines and keys of other groups, which say nothing about this entry.
        if (!inEntry || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // The desktop's own settings turn an entry off without removing it.
        if (key == QLatin1StringView("Hidden") && value == QLatin1StringView("true"))
            return State::Off;
        if (key == QLatin1StringView("X-GNOME-Autostart-enabled") && value == QLatin1StringView("false"))
            return State::Off;
    }
    // Neither key is required: an entry without them is on.
    return State::On;
}

void LoginItem::setEnabled(bool enabled) const
{
    if (!enabled) {
        QFile file(m_entryPath);
        // Turning off what is already off succeeds, as there is nothing to remove.
        if (file.exists() && !file.remove())
            throw changeFailure(file.errorString());
        return;
    }
    // If the folder cannot be made, the open below fails and reports it.
    QDir().mkpath(QFileInfo(m_entryPath).absolutePath());
    // The new text goes to a temporary file that replaces the entry only at commit, so a failed
    // write leaves the old entry whole.
    QSaveFile file(m_entryPath);
    if (!file.open(QIODevice::WriteOnly))
        throw changeFailure(file.errorString());
    file.write(entryText(m_programPath));
    if (!file.commit())
        throw changeFailure(file.errorString());
}

QString LoginItem::change(bool enabled) const
{
    try {
        setEnabled(enabled);
        return {};
    } catch (const Failure& failure) {
        return failure.message();
    }
}
