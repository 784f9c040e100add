#pragma once
#include "device/Fields.h"
