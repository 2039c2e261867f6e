#pragma once

#include <QPainter>
#include <QPdfWriter>
#include <QString>

// A PDF of that many pages, each with its number and a dark band; returns its path.
inline QString writePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Page %1").arg(page + 1));
        painter.fillRect(QRect(400, 400, 3000, 1500), Qt::darkBlue);
    }
    return path;
}
