/* The cache's process record. */
#include "cache/process.h"

kelvoCacheProcess kelvoCacheProc;
