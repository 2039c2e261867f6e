/*
 * Pins down how a path and a folder flag become a file kind, and the text each kind is stored and
 * shown as. The classification runs through one table of paths, which need not exist because only
 * the name and the flag are passed in. The second test walks over all kinds, turning each into its
 * string and back, and compares the joined strings with a fixed list.
 */
#include "model/FileKind.h"

#include <gtest/gtest.h>

TEST(FileKind, ClassifiesByNameInTheFixedOrder)
{
    // The flag can outweigh the extension: Logo.SVG as a file is a vector, icons.svg as a folder
    // is a folder. Edit.fcpbundle stays a design even as a folder, but the 3D models don't share
    // that precedence, since Meshes.obj as a folder is a folder while chair.OBJ is a design.
    const struct
    {
        const char* path;
        bool isDirectory;
        FileKind kind;
    } cases[] = {
        // The fixed lists come first and ignore the letter case of the extension.
        {"/d/Poster.PSD", false, FileKind::design},
        {"/d/Logo.SVG", false, FileKind::vector},
        {"/d/Inter.WOFF2", false, FileKind::font},
        {"/d/drawing.eps", false, FileKind::vector},
        {"/d/Cover.ai", false, FileKind::design},
        // Design comes before the folder test; the folder test before the vector list.
        {"/d/Edit.fcpbundle", true, FileKind::design},
        {"/d/icons.svg", true, FileKind::folder},
        {"/d/Renders", true, FileKind::folder},
        // 3D models are design files, whatever the MIME database makes of them (text, JSON).
        {"/d/chair.OBJ", false, FileKind::design},
        {"/d/scene.gltf", false, FileKind::design},
        {"/d/part.stl", false, FileKind::design},
        {"/d/shot.usdz", false, FileKind::design},
        {"/d/cache.abc", false, FileKind::design},
        {"/d/Meshes.obj", true, FileKind::folder},
        // The shared MIME database decides the rest.
        {"/d/photo.jpeg", false, FileKind::image},
        {"/d/scan.HEIC", false, FileKind::image},
        {"/d/clip.mov", false, FileKind::video},
        {"/d/clip.mp4", false, FileKind::video},
        {"/d/song.mp3", false, FileKind::audio},
        {"/d/take.wav", false, FileKind::audio},
        {"/d/deck.pptx", false, FileKind::presentation},
        {"/d/deck.odp", false, FileKind::presentation},
        {"/d/budget.xlsx", false, FileKind::spreadsheet},
        {"/d/table.csv", false, FileKind::spreadsheet},
        {"/d/backup.zip", false, FileKind::archive},
        {"/d/source.tar.gz", false, FileKind::archive},
        {"/d/Installer.dmg", false, FileKind::archive},
        {"/d/disk.iso", false, FileKind::archive},
        {"/d/build.sh", false, FileKind::code},
        {"/d/main.cpp", false, FileKind::code},
        {"/d/tool.py", false, FileKind::code},
        {"/d/report.pdf", false, FileKind::document},
        {"/d/notes.txt", false, FileKind::document},
        {"/d/letter.docx", false, FileKind::document},
        {"/d/page.html", false, FileKind::document},
        // Unknown or missing extensions.
        {"/d/data.zzqx", false, FileKind::other},
        {"/d/Makefile", false, FileKind::other},
        {"/d/archive.", false, FileKind::other},
    };
    // A failed row doesn't end the loop; its path is printed, so one run shows all rows that
    // differ.
    for (const auto& c : cases)
        EXPECT_EQ(fileKind::classify(c.path, c.isDirectory), c.kind) << c.path;
}

TEST(FileKind, StringFormIsExactAndInDeclarationOrder)
{
    QStringList raw;
    // Each string has to lead back to its own kind, so two kinds can't share one.
    for (FileKind kind : fileKind::all()) {
        raw.append(fileKind::rawValue(kind));
        EXPECT_EQ(fileKind::fromString(fileKind::rawValue(kind)), kind);
    }
    // The joined text fixes spelling and order together: renaming, adding or moving a kind makes
    // this fail.
    EXPECT_EQ(raw.join(','),
        "image,design,vector,video,audio,document,presentation,spreadsheet,archive,font,"
        "code,folder,other");
    // Reading is exact about letter case: "image" is a kind, "Image" is none.
    EXPECT_EQ(fileKind::fromString("Image"), std::nullopt);
    EXPECT_EQ(fileKind::fromString(""), std::nullopt);
    // The name shown may differ from the stored string: "other" is shown as "File".
    EXPECT_EQ(fileKind::displayName(FileKind::other), "File");
    EXPECT_EQ(fileKind::symbol(FileKind::code), "chevron.left.forwardslash.chevron.right");
}
