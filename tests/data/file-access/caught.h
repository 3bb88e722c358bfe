// A header is read too.
#include <fstream>

struct TKeeps {
    std::ifstream In; // caught: std::fstream
};
