#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class AppModel;
class Preferences;
class QJSEngine;
class QQmlEngine;

// The settings window's controls bound straight to the settings keys: each property reads the
// stored value (or its default while none is stored) and writes through at once, and follows
// changes made anywhere else. It keeps nothing of its own. A change of grouping or batching
// rescans every source; a change of the sound settings plays its preview.
class SettingsKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool showInMenuBar READ showInMenuBar WRITE setShowInMenuBar NOTIFY showInMenuBarChanged)
    Q_PROPERTY(bool groupRelatedFiles READ groupRelatedFiles WRITE setGroupRelatedFiles NOTIFY
            groupRelatedFilesChanged)
    Q_PROPERTY(
        QString batchDownloads READ batchDownloads WRITE setBatchDownloads NOTIFY batchDownloadsChanged)
    Q_PROPERTY(bool soundEffects READ soundEffects WRITE setSoundEffects NOTIFY soundEffectsChanged)
    Q_PROPERTY(QString soundStyle READ soundStyle WRITE setSoundStyle NOTIFY soundStyleChanged)
    Q_PROPERTY(double soundVolume READ soundVolume WRITE setSoundVolume NOTIFY soundVolumeChanged)
    Q_PROPERTY(bool haptics READ haptics WRITE setHaptics NOTIFY hapticsChanged)
    Q_PROPERTY(QStringList tabs READ tabs CONSTANT)
    Q_PROPERTY(int batchGapMinutes READ batchGapMinutes CONSTANT)

public:
    // `app` is the model whose sources a change of grouping or batching rescans.
    SettingsKeys(Preferences& preferences, AppModel* app, QObject* parent = nullptr);
    ~SettingsKeys() override;

    // Views get the latest one made, else one over the program's settings and model.
    static SettingsKeys* create(QQmlEngine*, QJSEngine*);

    // "general", "sorting", "feel"; a stored name of no tab reads as "general".
    static QStringList tabs();
    QString tab() const;
    void setTab(const QString& tab);

    bool showInMenuBar() const;
    void setShowInMenuBar(bool shown);
    bool groupRelatedFiles() const;
    void setGroupRelatedFiles(bool grouped);
    // A stored value that names no batching reads as "sitting".
    QString batchDownloads() const;
    void setBatchDownloads(const QString& batching);
    bool soundEffects() const;
    void setSoundEffects(bool on);
    QString soundStyle() const;
    void setSoundStyle(const QString& style);
    double soundVolume() const;
    void setSoundVolume(double volume);
    bool haptics() const;
    void setHaptics(bool on);

    static int batchGapMinutes();

    // The end of a drag of the volume slider: a landing, heard at the new volume.
    Q_INVOKABLE void previewVolume();

signals:
    void tabChanged();
    void showInMenuBarChanged();
    void groupRelatedFilesChanged();
    void batchDownloadsChanged();
    void soundEffectsChanged();
    void soundStyleChanged();
    void soundVolumeChanged();
    void hapticsChanged();

private:
    QVariant read(const QString& key) const;
    // True when the stored value changed.
    bool write(const QString& key, const QVariant& value);
    void announce(const QString& key);

    Preferences& m_preferences;
    QPointer<AppModel> m_app;
};
