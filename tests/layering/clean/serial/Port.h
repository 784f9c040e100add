#pragma once
#include "platform/Platform.h"
#include "serial/Port.h"
#include "asm/termbits.h"
#include <QString>
