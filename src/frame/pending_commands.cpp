// Commands whose handlers are not built yet stop as if no command was given.
// Each handler leaves this file when its own unit lands.
#include "commands.h"
#include "myutils.h"

