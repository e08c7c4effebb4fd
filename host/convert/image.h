// Stand-in until the conversion library's own image.h arrives: the tool's.
#include "host/tool/image.h"
