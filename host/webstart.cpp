// The web page's entry: boots the stand-in PC in the page's worker, with the browser's clock
// and the page's canvas, and runs vumo on it with the file that the page put in the worker's
// memory as its one argument. The worker's glue (display/web/page/worker.js) calls this main
// once and hands the status to the page.
#include <cstdlib>
#include <string>
#include <vector>

#include "display/web/webmonitor.h"
#include "host/program.h"
#include "host/startup.h"
#include "machine/machine.h"
#include "machine/webtimebase.h"

namespace {

int play(int argc, char** argv)
{
    std::vector<std::string> words(argv, argv + argc);
    machine::WebTimeBase time;
    display::WebMonitor monitor;
    machine::Machine pc(time, monitor);
    // The file is in the worker's memory (MEMFS), put there by the page once and for all.
    pc.keep_files_inside();
    machine::Installed installed(pc);
    return host::run_program(pc, words, vumo::main);
}

}  // namespace

// The program's first sleep returns from main, as far as the worker's runtime can tell (its
// stack is unwound to the event loop), and the runtime keeps that first return as the status.
// Only an exit hands it the program's own.
int main(int argc, char** argv) { std::exit(play(argc, argv)); }
