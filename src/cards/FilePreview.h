#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// Name, kind, size and modification time of a previewed file, as the preview lists them. Size and
// date are empty until the file has been read, and for a file that is gone.
struct FileDetails
{
    Q_GADGET
    QML_VALUE_TYPE(fileDetails)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString kindName MEMBER kindName CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    Q_PROPERTY(QString size MEMBER size CONSTANT)
    Q_PROPERTY(QString date MEMBER date CONSTANT)

public:
    QString name;
    QString kind = QStringLiteral("other");
    QString kindName;
    QString symbol = QStringLiteral("doc");
    QString size;
    QString date;

    friend bool operator==(const FileDetails&, const FileDetails&) = default;
};

// The in-window preview of one file: a picture (an image, or a PDF's first page), the start of a
// text file, or, for anything else, only the file's details. Text and details are read here, off
// the main thread; pictures and pages are decoded by the preview helper (PreviewProcess), with caps
// on what is decoded. Nothing is ever handed to another program.
class FilePreview : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(Mode mode READ mode NOTIFY contentChanged)
    Q_PROPERTY(QString text READ text NOTIFY contentChanged)
    Q_PROPERTY(bool isTruncated READ isTruncated NOTIFY contentChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY contentChanged)
    Q_PROPERTY(QSizeF pictureSize READ pictureSize NOTIFY contentChanged)
    Q_PROPERTY(FileDetails details READ details NOTIFY detailsChanged)
    // The longest side a picture is decoded at, in pixels.
    Q_PROPERTY(int pictureSide READ pictureSide WRITE setPictureSide NOTIFY pictureSideChanged)

public:
    enum class Mode { Loading, Picture, Text, Details };
    Q_ENUM(Mode)

    // What a file shows.
    struct Content
    {
        Mode mode = Mode::Details;
        QImage picture;
        QString text;
        bool isTruncated = false;
        int pageCount = 0;
    };
    static constexpr qint64 textCap = 64 * 1024;
    static QCoro::Task<Content> load(QString path, int pictureSide);
    // Reads the file's attributes; blocks and may run on any thread.
    static FileDetails detailsOf(const QString& path);

    explicit FilePreview(QQuickItem* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    Mode mode() const { return m_content.mode; }
    QString text() const { return m_content.text; }
    bool isTruncated() const { return m_content.isTruncated; }
    int pageCount() const { return m_content.pageCount; }
    QSizeF pictureSize() const { return m_content.picture.size(); }
    FileDetails details() const { return m_details; }
    int pictureSide() const { return m_pictureSide; }
    void setPictureSide(int side);

    void paint(QPainter* painter) override;

signals:
    void pathChanged();
    void detailsChanged();
    void contentChanged();
    void pictureSideChanged();

private:
    // Where a file's content comes from, decided from its name and first bytes.
    enum class Source { details, text, picture, pdfPage };
    struct Found
    {
        Source source = Source::details;
        Content text; // the start of a text file
    };
    // Blocks; any thread.
    static Found find(const QString& path);
    static QCoro::Task<Content> decoded(QString path, int pictureSide, Found found);
    void reload();
    static QCoro::Task<> loadInto(
        QPointer<FilePreview> self, quint64 generation, QString path, int side, bool readsDetails);

    QString m_path;
    int m_pictureSide = 2048;
    Content m_content;
    FileDetails m_details;
    bool m_hasDetails = false; // read from the disk for this path; a new picture side keeps them
    quint64 m_generation = 0;
};
