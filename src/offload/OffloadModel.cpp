#include "offload/OffloadModel.h"

OffloadModel::OffloadModel(QObject* parent)
    : QObject(parent)
{ }
