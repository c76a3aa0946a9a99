// Must not compile: the settings store sits below the commands and cannot see them.
#include "commands/app_state.h"
