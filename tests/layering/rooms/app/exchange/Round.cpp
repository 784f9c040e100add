#include "app/main/frmMain.h"
