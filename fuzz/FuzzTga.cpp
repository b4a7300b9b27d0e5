#include "FuzzReader.h"

VEXLEY_READER_FUZZER(codec::DecodeTga)
