#include "offload/OffloadModel.h"

#include "app/AppModel.h"

OffloadModel& OffloadModel::of(AppModel& app)
{
    if (auto* model = app.findChild<OffloadModel*>(QString(), Qt::FindDirectChildrenOnly))
        return *model;
    return *new OffloadModel(&app);
}

OffloadModel::OffloadModel(QObject* parent)
    : QObject(parent)
{ }
