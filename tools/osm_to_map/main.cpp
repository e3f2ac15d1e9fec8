// Makes a town map for the game from an OpenStreetMap extract; `osm_to_map --help` tells how.
#include <iostream>
#include <string>
#include <vector>

#include "cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return osm_to_map::run_cli(args, std::cout, std::cerr);
}
