#pragma once
#include "serial/Port.h"
