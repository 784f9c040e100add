#include "detect/Detector.h"
#include "log/Csv.h"
#include "sim/Server.h"
  #  include "serial/Port.h"
