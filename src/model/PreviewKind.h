#pragma once

#include <QSet>
#include <QSize>
#include <QString>

#include <cmath>
#include <optional>

// Files the program draws a picture of itself, rather than asking for a thumbnail of them.
enum class PreviewKind {
    font,
    lut,
    swatches,
    audio,
    model,
};

namespace previewKind {

// The extensions, lower-case and without the dot, of each kind; the sets do not overlap.

inline const QSet<QString>& fontExtensions()
{
    static const QSet<QString> extensions {QStringLiteral("ttf"), QStringLiteral("otf"),
        QStringLiteral("woff"), QStringLiteral("woff2"), QStringLiteral("ttc")};
    return extensions;
}

inline const QSet<QString>& audioExtensions()
{
    static const QSet<QString> extensions {QStringLiteral("wav"), QStringLiteral("aif"),
        QStringLiteral("aiff"), QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"),
        QStringLiteral("caf"), QStringLiteral("flac")};
    return extensions;
}

// 3D models of the formats the helper reads. USD scenes (usd, usdz, usda, usdc) and Alembic (abc)
// have no reader on Debian 12, so they keep their icon.
inline const QSet<QString>& modelExtensions()
{
    static const QSet<QString> extensions {QStringLiteral("obj"), QStringLiteral("gltf"),
        QStringLiteral("glb"), QStringLiteral("stl"), QStringLiteral("ply"), QStringLiteral("fbx"),
        QStringLiteral("dae")};
    return extensions;
}

inline std::optional<PreviewKind> forPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1)
        return std::nullopt;
    const QString extension = path.mid(dot + 1).toLower();
    if (fontExtensions().contains(extension))
        return PreviewKind::font;
    if (extension == u"cube")
        return PreviewKind::lut;
    if (extension == u"ase")
        return PreviewKind::swatches;
    if (audioExtensions().contains(extension))
        return PreviewKind::audio;
    if (modelExtensions().contains(extension))
        return PreviewKind::model;
    return std::nullopt;
}

inline QSize pictureSize(double side)
{
    return QSize(int(side), int(std::lround(0.85 * side)));
}

} // namespace previewKind
