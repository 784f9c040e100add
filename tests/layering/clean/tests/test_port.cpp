#include "app/Window.h"
#include "serial/Port.h"
