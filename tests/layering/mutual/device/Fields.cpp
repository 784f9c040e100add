#include "device/Fields.h"
#include "device/Decoding.h"
