// Must not compile: the shell sits below every other room of the app.
#include "settings/settings.h"
