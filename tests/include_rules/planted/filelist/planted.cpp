// A Part that reaches up to the dispatch table: the include rule must refuse this file.
#include "core/dispatch.h"
