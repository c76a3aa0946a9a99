#include "main/app_main.h"

int main(int argc, char** argv) {
  return wenu_window::app_main(argc, argv);
}
