// krv5mix: the card's mixer lines and controls, as the mixer interface shows them
// to programs, from the command line.
#include "tools/krv5ctl/ToolMain.h"
#include "tools/krv5mix/MixerCommands.h"

int main(int argc, char** argv) { return krv5ctl::RunTool("krv5mix", argc, argv, krv5mix::RunCommand); }
