/*
 * Holds only includes; shell/Window.h is named for moc alone, through Q_MOC_INCLUDE.
 */
#pragma once

#include "engine/Queue.h"
#include "model/Record.h"

Q_MOC_INCLUDE("shell/Window.h")
