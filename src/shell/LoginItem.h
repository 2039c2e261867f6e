#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// "Open at login" through the desktop's autostart folder: an entry whose command starts the
// program with the autostart flag. The entry is the only record of the choice. The desktop asks
// for no approval, so the state is only ever on or off.
class LoginItem : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class State { Off, On };
    Q_ENUM(State)

    // `entryPath`: the autostart entry; `programPath`: what it starts.
    LoginItem(QString entryPath, QString programPath, QObject* parent = nullptr);

    // $XDG_CONFIG_HOME/autostart/varnholt.desktop, starting this program.
    static LoginItem* create(QQmlEngine*, QJSEngine*);
    static QString defaultEntryPath();

    // On while the entry exists and the desktop has not hidden or disabled it.
    Q_INVOKABLE LoginItem::State currentState() const;
    // Writes or removes the entry. Throws SystemError with the system's description.
    void setEnabled(bool enabled) const;
    // For views: the failure's description, or the empty text on success.
    Q_INVOKABLE QString change(bool enabled) const;

    // The entry's text and its command, quoted as desktop entries require.
    static QByteArray entryText(const QString& programPath);
    static QString execValue(const QString& programPath);

private:
    QString m_entryPath;
    QString m_programPath;
};
