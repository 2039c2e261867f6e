#include "motion/Feedback.h"

#include "motion/Flight.h"
#include "platform/Files.h"
