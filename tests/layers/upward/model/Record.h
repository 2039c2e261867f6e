#pragma once

#include "app/Owner.h"
#include "platform/Files.h"
