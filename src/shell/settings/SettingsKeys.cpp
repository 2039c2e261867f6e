/*
 * Gives the settings controls typed properties over string keys in the preferences. Getters go
 * through read, which falls back to a table of defaults when nothing usable is stored. Setters
 * write to the preferences, and announce turns the store's change signal into the signal of the
 * matching property. Where a change starts a rescan or a preview sound, the setter compares the
 * effective value before and after, so setting the same value again has no such effect.
 */
#include "shell/settings/SettingsKeys.h"

#include "app/AppModel.h"
#include "engine/Batching.h"
#include "motion/Feedback.h"
#include "platform/Preferences.h"

#include <QJSEngine>

namespace {

// These strings are the names in the store: changing one leaves the value saved under the old name
// unread.
const QString tabKey = QStringLiteral("settingsTab");
const QString showInMenuBarKey = QStringLiteral("showInMenuBar");
const QString groupRelatedFilesKey = QStringLiteral("groupRelatedFiles");
const QString batchDownloadsKey = QStringLiteral("batchDownloads");
const QString soundEffectsKey = QStringLiteral("soundEffects");
const QString soundStyleKey = QStringLiteral("soundStyle");
const QString soundVolumeKey = QStringLiteral("soundVolume");
const QString hapticsKey = QStringLiteral("haptics");

// The value each control shows while its key holds nothing, the same as registered at launch.
QVariant fieldDefault(const QString& key)
{
    // The type of each entry counts as much as its value, because read converts stored values to
    // it. A new key needs an entry here, or read returns an invalid value for it.
    static const QVariantMap defaults {
        {tabKey, QStringLiteral("general")},
        {showInMenuBarKey, true},
        {groupRelatedFilesKey, true},
        {batchDownloadsKey, QStringLiteral("sitting")},
        {soundEffectsKey, false},
        {soundStyleKey, QStringLiteral("notes")},
        {soundVolumeKey, 0.7},
        {hapticsKey, true},
    };
    return defaults.value(key);
}

// The instance constructed last, which create hands to the views. As a QPointer it turns null when
// that instance is destroyed.
QPointer<SettingsKeys> latest;

} // namespace

SettingsKeys::SettingsKeys(Preferences& preferences, AppModel* app, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_app(app)
{
    latest = this;
    // The setters emit nothing themselves; the property signals depend on this connection.
    connect(&m_preferences, &Preferences::valueChanged, this, &SettingsKeys::announce);
}

SettingsKeys::~SettingsKeys() = default;

SettingsKeys* SettingsKeys::create(QQmlEngine*, QJSEngine*)
{
    if (latest) {
        // Without this the engine would take ownership of the returned object and delete it along
        // with itself.
        QJSEngine::setObjectOwnership(latest, QJSEngine::CppOwnership);
        return latest;
    }
    // The engine owns this one.
    return new SettingsKeys(Preferences::shared(), AppModel::instance());
}

QVariant SettingsKeys::read(const QString& key) const
{
    const QVariant stored = m_preferences.value(key);
    const QVariant fallback = fieldDefault(key);
    if (!stored.isValid())
        return fallback;
    QVariant converted = stored;
    // A stored value of another type is converted where possible: the text "true" reads as the
    // bool true. Text such as "abc" under the volume key cannot become a double, so the default
    // 0.7 is returned.
    return converted.convert(fallback.metaType()) ? converted : fallback;
}

bool SettingsKeys::write(const QString& key, const QVariant& value)
{
    const QVariant before = read(key);
    m_preferences.setValue(key, value);
    // Compares what the controls see, not the raw store: saving true under an absent key whose
    // default is true counts as no change.
    return read(key) != before;
}

// A key that matches none of these is passed over without a signal.
void SettingsKeys::announce(const QString& key)
{
    if (key == tabKey)
        emit tabChanged();
    else if (key == showInMenuBarKey)
        emit showInMenuBarChanged();
    else if (key == groupRelatedFilesKey)
        emit groupRelatedFilesChanged();
    else if (key == batchDownloadsKey)
        emit batchDownloadsChanged();
    else if (key == soundEffectsKey)
        emit soundEffectsChanged();
    else if (key == soundStyleKey)
        emit soundStyleChanged();
    else if (key == soundVolumeKey)
        emit soundVolumeChanged();
    else if (key == hapticsKey)
        emit hapticsChanged();
}

QStringList SettingsKeys::tabs()
{
    return {QStringLiteral("general"), QStringLiteral("sorting"), QStringLiteral("feel")};
}

QString SettingsKeys::tab() const
{
    const QString stored = read(tabKey).toString();
    return tabs().contains(stored) ? stored : tabs().first();
}

void SettingsKeys::setTab(const QString& tab)
{
    // An unknown name is dropped, and the stored tab stays as it was.
    if (tabs().contains(tab))
        write(tabKey, tab);
}

bool SettingsKeys::showInMenuBar() const
{
    return read(showInMenuBarKey).toBool();
}

void SettingsKeys::setShowInMenuBar(bool shown)
{
    write(showInMenuBarKey, shown);
}

bool SettingsKeys::groupRelatedFiles() const
{
    return read(groupRelatedFilesKey).toBool();
}

void SettingsKeys::setGroupRelatedFiles(bool grouped)
{
    // The value is stored first, so the rescan starts with the new setting in place.
    if (write(groupRelatedFilesKey, grouped) && m_app)
        m_app->sources().rescanAll();
}

QString SettingsKeys::batchDownloads() const
{
    // Goes from text to the enum and back, so a view gets only a name that batching itself
    // produces.
    const std::optional<Batching> stored = batching::fromString(read(batchDownloadsKey).toString());
    return batching::rawValue(stored.value_or(Batching::sitting));
}

void SettingsKeys::setBatchDownloads(const QString& value)
{
    if (!batching::fromString(value))
        return;
    // Compares resolved names, which write() would not do: replacing an unknown stored name with
    // "sitting" changes the store but not the effective batching, so no rescan follows.
    const QString before = batchDownloads();
    m_preferences.setValue(batchDownloadsKey, value);
    if (batchDownloads() != before && m_app)
        m_app->sources().rescanAll();
}

bool SettingsKeys::soundEffects() const
{
    return read(soundEffectsKey).toBool();
}

void SettingsKeys::setSoundEffects(bool on)
{
    // Only the step from off to on plays the preview, after the setting is stored.
    if (write(soundEffectsKey, on) && on)
        playClearFeedback({});
}

QString SettingsKeys::soundStyle() const
{
    return soundStyleName(soundStyleFromName(read(soundStyleKey).toString()).value_or(SoundStyle::Notes));
}

void SettingsKeys::setSoundStyle(const QString& style)
{
    if (!soundStyleFromName(style))
        return;
    // Compares resolved names, as for batching, so replacing an unknown stored name with the
    // default style stays silent.
    const QString before = soundStyle();
    m_preferences.setValue(soundStyleKey, style);
    if (soundStyle() != before)
        playClearFeedback({1, 3, 5});
}

double SettingsKeys::soundVolume() const
{
    return read(soundVolumeKey).toDouble();
}

void SettingsKeys::setSoundVolume(double volume)
{
    // Keeps the stored volume within 0.1 to 1.0: 0 becomes 0.1 and 1.4 becomes 1.0. The slider
    // therefore cannot mute the sounds; that is left to soundEffects.
    write(soundVolumeKey, std::clamp(volume, 0.1, 1.0));
}

bool SettingsKeys::haptics() const
{
    return read(hapticsKey).toBool();
}

void SettingsKeys::setHaptics(bool on)
{
    write(hapticsKey, on);
}

int SettingsKeys::batchGapMinutes()
{
    // Taken from the scanner's own window, so the number shown follows it. Part of a minute is cut
    // off: 150 seconds would give 2.
    return int(SourceScanner::batchWindowSeconds / 60);
}

void SettingsKeys::previewVolume()
{
    playLandFeedback(3, 0);
}
