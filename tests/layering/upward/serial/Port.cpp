#include "serial/Port.h"
#include "app/Window.h"
