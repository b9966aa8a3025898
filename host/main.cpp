#include "kit/application_main.h"

#include <cstdlib>

int main(int argc, char* argv[]) {
    std::exit(dalvane::kit::applicationMain(argc, argv));
}
