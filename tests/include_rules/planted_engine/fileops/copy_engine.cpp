// A copy engine that opens a popup itself: the include rule must refuse this file.
#include "ui/popups.h"
