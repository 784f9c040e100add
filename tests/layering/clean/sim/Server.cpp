#include "modbus/Codec.h"
#include "sim/Server.h"
