// varnholt-previews: the helper process that draws the pictures of files from their contents.
#include "previews/Renderers.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    return 0;
}
