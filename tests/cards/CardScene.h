/*
 * Builds the world the card view tests run in: real files on disk, FileItem values made from them,
 * a model over their folder, and a window in which a piece of QML is compiled and shown. A test
 * makes its cards first, gives them to the model and then calls show(), which hands that model to
 * the window. The helpers that look at the screen read from this window, so they need show() to
 * have succeeded. QML warnings are gathered during the test and make it fail in TearDown().
 */
#pragma once

#include "QmlWarnings.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "cards/FrameStore.h"
#include "engine/TriageModel.h"
#include "model/StoredForm.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Real files of every card shape in a temporary Downloads folder, a sorting model over them and an
// application model with two projects ("Acme", suggested for names with "acme", and "Beta"), and a
// window in which card views are shown.
class CardScene : public ::testing::Test
{
protected:
    // Members are built in the order they are declared, whatever the order written here, and this
    // list depends on it: project() needs `environment`, state() copies `acme` and `beta`, and
    // `model` keeps company with `app` through a pointer. Moving a declaration at the end of the
    // class can make one of these read a member that does not exist yet.
    CardScene()
        : downloads(environment.root() + "/Downloads")
        , acme(project("Acme", 1))
        , beta(project("Beta", 4))
        , app(state())
        , model(Source {QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}, &app)
    { }

    // Lets the imports at the top of the QML in show() be looked up in the compiled-in resources
    // too, so it has to run before a scene is built.
    void SetUp() override { engine.addImportPath("qrc:/"); }

    void TearDown() override
    {
        // The window goes first, so that warnings raised while its items are torn down are still
        // counted by the check below.
        window.reset();
        EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
    }

    Project project(const QString& name, int colorIndex)
    {
        // The project folder is really created, beside Downloads and not inside it.
        const QString folder = environment.root() + "/Work/" + name;
        QDir().mkpath(folder);
        Role photos {QUuid::createUuid(), "p", "01 Photos", {FileKind::image}};
        Role docs {QUuid::createUuid(), "d", "Docs", {FileKind::document, FileKind::design}};
        return {QUuid::createUuid(), name, folder, colorIndex, {photos, docs}, true, std::nullopt, std::nullopt};
    }

    AppState state() const
    {
        AppState made;
        made.projects = {acme, beta};
        made.onboarded = true;
        // Ties the lower-case token "acme" to the id of Acme with a count of 5. Beta gets no
        // entry, so the two projects differ in what the model can suggest.
        made.hints.byToken = {{"acme", {{stored::uuidText(acme.id), 5}}}};
        return made;
    }

    // A picture that looks like a photograph: sky, sun and hills in colours of its own.
    static QImage photo(int seed, QSize size = QSize(1200, 800))
    {
        // The seed fixes the sequence of random numbers: seed 1 starts the generator at 7936, seed
        // 2 at 15855. Adding or moving a draw below changes the colours and shapes of everything
        // drawn after it.
        QRandomGenerator random(quint32(seed) * 7919u + 17u);
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Saturation stays within 90 to 189 and brightness within 200 to 254, so no draw leaves
        // the 0 to 255 that fromHsv() accepts.
        const QColor sky = QColor::fromHsv(random.bounded(360), 90 + random.bounded(100), 200 + random.bounded(55));
        QLinearGradient gradient(0, 0, 0, size.height());
        gradient.setColorAt(0, sky.darker(130));
        gradient.setColorAt(1, sky.lighter(140));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv(40 + random.bounded(20), 180, 255));
        const int sun = size.height() / 6;
        // The centre stays in the middle half of the width, so the sun is not cut off: at 1200 by
        // 800 it lies between x 300 and 899 with a radius of 133.
        painter.drawEllipse(QPoint(size.width() / 4 + random.bounded(size.width() / 2), size.height() / 3), sun, sun);
        for (int hill = 0; hill < 3; ++hill) {
            painter.setBrush(QColor::fromHsv((90 + 40 * hill + random.bounded(60)) % 360, 120, 160 - 35 * hill));
            QPainterPath path;
            path.moveTo(0, size.height());
            // Later hills start lower and are darker, and are painted over the earlier ones. At a
            // height of 800 their tops lie around 360, 480 and 600.
            const double top = size.height() * (0.45 + 0.15 * hill);
            path.cubicTo(size.width() * 0.3, top - random.bounded(size.height() / 4), size.width() * 0.6,
                top + random.bounded(size.height() / 5), size.width(), top);
            // Runs down to the bottom right corner; filling closes the path along the lower edge,
            // back to where it began.
            path.lineTo(size.width(), size.height());
            painter.drawPath(path);
        }
        return image;
    }

    FileItem saved(const QString& name, const QImage& image, std::optional<QString> domain = std::nullopt)
    {
        // The suffix of the name chooses the picture format, so a picture with transparency needs
        // a name such as "logo.png": a JPEG would lose it.
        const QString path = downloads + "/" + name;
        QDir().mkpath(downloads);
        // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function
        // that returns one.
        EXPECT_TRUE(image.save(path)) << name.toStdString();
        return item(path, std::move(domain));
    }

    FileItem written(const QString& name, const QByteArray& contents = "contents")
    {
        // The bytes are written as they are, whatever the suffix says: a ".pdf" made here is a
        // short text, not a document that can be rendered.
        return item(writeFile(downloads + "/" + name, contents));
    }

    FileItem item(const QString& path, std::optional<QString> domain = std::nullopt)
    {
        // Reads the kind and size from the disk, so the file or folder has to exist before this is
        // called. A folder keeps its size unset.
        FileItem made;
        made.url = path;
        made.isDirectory = QFileInfo(path).isDir();
        made.kind = fileKind::classify(path, made.isDirectory);
        if (!made.isDirectory)
            made.size = QFileInfo(path).size();
        // Three hours before the present moment, so the date itself differs from run to run while
        // its distance stays the same.
        made.addedDate = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
        made.originDomain = std::move(domain);
        return made;
    }

    // One card of each shape: single (a photograph with a suggestion), group, batch, duplicate,
    // folder, and a transparent picture.
    struct Shapes
    {
        FileItem single;
        FileItem group;
        FileItem batch;
        FileItem duplicate;
        FileItem folder;
        FileItem transparent;
    };

    Shapes makeShapes()
    {
        Shapes shapes;
        shapes.single = saved("Acme launch party.jpg", photo(1), "photos.example.com");
        shapes.group = saved("Poster final.png", photo(2, QSize(800, 1100)));
        // The companions are files of their own on disk, but they reach the model inside the
        // group's item and not as further cards.
        shapes.group.companions = {written("Poster final.psd"), written("Poster final.pdf")};
        QList<FileItem> members;
        for (int index = 0; index < 7; ++index)
            members.append(saved(QStringLiteral("IMG_%1.jpg").arg(2040 + index), photo(10 + index),
                index < 5 ? std::optional<QString>("unsplash.com") : std::nullopt));
        // Seven members, of which the first five have a domain and the last two have none. This
        // mix is what makes the title end in "and elsewhere".
        shapes.batch = *FileItem::batch(members);
        shapes.duplicate = written("Invoice 2041 (1).pdf");
        // Only the path of the original is kept. The original exists on disk but is not one of the
        // shapes.
        shapes.duplicate.duplicateOf = written("Invoice 2041.pdf").url;
        QDir().mkpath(downloads + "/Client assets");
        shapes.folder = item(downloads + "/Client assets");
        QImage logo(600, 600, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is cleared before the circle is drawn. The
        // circle leaves 100 transparent pixels on each side.
        logo.fill(Qt::transparent);
        {
            // The inner block ends the painter before the picture is saved.
            QPainter painter(&logo);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(40, 120, 220));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRect(100, 100, 400, 400));
        }
        shapes.transparent = saved("logo.png", logo);
        return shapes;
    }

    // Shows `content` (QML items) in a window whose root item is the triage screen's space, with
    // the frame store `frames`, the model `triage` and the shown item `shown` (the one with id view).
    QObject* show(const QByteArray& content, QSize size = QSize(1100, 820))
    {
        // The content has to declare an item with id `view`, since `shown` is bound to it. It may
        // also use the ids `window`, `store` and `screen`, because it is compiled as part of the
        // same component.
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Varnholt\nimport Varnholt.Core\n"
                          "ApplicationWindow {\n"
                          "    id: window\n"
                          "    visible: true\n"
                          "    color: Theme.window\n"
                          "    required property TriageModel triage\n"
                          "    property QtObject shown: view\n"
                          "    property FrameStore frames: store\n"
                          "    property Item screen: screen\n"
                          "    FrameStore { id: store; space: screen }\n"
                          "    Item {\n"
                          "        id: screen\n"
                          "        anchors.fill: parent\n"
                + content + "\n    }\n}\n",
            QUrl("scene.qml"));
        if (!component.isReady()) { // creating from a broken component crashes
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        // The triage property is required, so it must be given at creation and not set afterwards.
        // The cast also yields null when creation failed. The new window is made before reset()
        // destroys an old one, so a test that shows a second scene resets the window itself first.
        window.reset(qobject_cast<QQuickWindow*>(
            component.createWithInitialProperties({{"triage", QVariant::fromValue(&model)}})));
        if (!window) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        window->resize(size);
        // A timeout returns null without recording a failure, so callers assert the result.
        if (!QTest::qWaitForWindowExposed(window.get(), waitBudget(eventWait)))
            return nullptr;
        return window->property("shown").value<QObject*>();
    }

    // The store belongs to the window: the pointer is dead once the window is reset.
    FrameStore* frames() const { return window->property("frames").value<FrameStore*>(); }

    // Every item on screen, found through the visual tree: items declared in a window need not be
    // QObject children of its content item.
    QList<QQuickItem*> allItems() const
    {
        // A walk with a stack: the content item comes first, and the last child of an item is
        // visited, with everything below it, before its siblings. Helpers that return the first
        // match therefore do not follow the order of declaration.
        QList<QQuickItem*> found;
        QList<QQuickItem*> pending {window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeLast();
            found.append(item);
            pending.append(item->childItems());
        }
        return found;
    }

    // Waits until every picture on screen has loaded.
    bool picturesLoaded()
    {
        // The items are gathered afresh at each look, since views may appear while waiting. Hidden
        // views and views without a url are passed over; with none left to wait for, the condition
        // holds at once.
        return waitUntil([&] {
            for (QQuickItem* item : allItems()) {
                if (item->inherits("ThumbnailView") && item->isVisible() && !item->property("url").toString().isEmpty()
                    && !item->property("hasThumbnail").toBool())
                    return false;
            }
            return true;
        });
    }

    void save(const QString& name)
    {
        QTest::qWait(450); // let fades and springs settle
        // The picture is kept for looking at. Nothing compares it; only a failed grab or write
        // counts as a failure.
        EXPECT_TRUE(window->grabWindow().save(artefactFolder() + "/" + name + ".png")) << name.toStdString();
    }

    // Destruction runs from the bottom up: the window before the engine that made it, the model
    // before `app`, to which it was given a pointer, and the environment last.
    TestEnvironment environment;
    QString downloads;
    Project acme;
    Project beta;
    AppModel app;
    TriageModel model;
    QQmlEngine engine;
    QmlWarnings warnings {engine};
    std::unique_ptr<QQuickWindow> window;
};
