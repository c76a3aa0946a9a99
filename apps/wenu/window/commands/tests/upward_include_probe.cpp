// Must not compile: the commands sit below start-up and cannot see it.
#include "main/app_main.h"
