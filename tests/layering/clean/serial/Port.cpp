#include "serial/Port.h"
#include "serial/Table.h"
