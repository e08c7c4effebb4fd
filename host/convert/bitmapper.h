// Stand-in until the conversion library's own bitmapper.h arrives: the
// tool's.
#include "host/tool/dither.h"
