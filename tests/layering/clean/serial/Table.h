#pragma once
#include "platform/Bytes.h"
