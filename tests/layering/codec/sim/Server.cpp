#include "modbus/Codec.h"
#include "modbus/RequestCycle.h"
