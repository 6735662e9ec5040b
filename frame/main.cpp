#include "frame/program.h"

int main(int argc, char** argv) { return tc::RunProgram(argc, argv); }
