/*
 * Hands the command line to app_main and returns its status as the exit code.
 */
#include "main/app_main.h"

int main(int argc, char** argv) {
  return wenu_main::app_main(argc, argv);
}
