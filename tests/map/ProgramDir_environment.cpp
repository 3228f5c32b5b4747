// The program directory of these tests: see the header.
#include "map/program_dir_environment.h"
