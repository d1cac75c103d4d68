// krv5ctl: the card settings of the krv5 driver from the command line, through
// KRV5Api; the simulated board's own report straight from the card host.
#include "tools/krv5ctl/Commands.h"
#include "tools/krv5ctl/ToolMain.h"

int main(int argc, char** argv) { return krv5ctl::RunTool("krv5ctl", argc, argv, krv5ctl::RunCommand); }
