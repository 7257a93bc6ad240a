// vumo-fliexport: converts FLI animations to animated GIFs, lossless animated WebPs or one
// indexed PNG per frame, decoded by vumo's own library: frames 1 to N in the colours vumo
// shows, each starting within half a unit of the format's time of when vumo would show it.
// Many files are converted at once, and reported one after another in the order given.
//
// Exit status: 0 all written, 1 a FLI file or an output failed, or an output is a FLI file
// (nothing written for that file), 2 usage.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/fliexport/convertfile.h"
#include "tools/fliexport/fliexport_options.h"
#include "tools/fliexport/jobshare.h"
#include "tools/fliexport/orderedpool.h"
#include "tools/fliexport/outputplan.h"
#include "tools/fliexport/progressline.h"
#include "tools/toolsupport/outputfile.h"

namespace {

using namespace fliexport;

enum ExitStatus { kWritten = 0, kFailed = 1, kWrongUsage = 2 };

void print(const Converted& converted)
{
    std::FILE* stream = converted.line_to_error ? stderr : stdout;
    std::fprintf(stream, "vumo-fliexport: %s\n", converted.line.c_str());
    // Lines on both streams, to one terminal or file, come in the order they were made.
    std::fflush(stream);
}

int run(const Options& options, const std::vector<Conversion>& conversions)
{
    // Each vumo::Animation keeps all of its state to itself, so as many files are decoded at once
    // as -j asks, or one for each core the process may use, as far as the memory goes.
    const JobShare share =
        share_jobs(static_cast<unsigned>(options.jobs), conversions.size(),
                   largest_picture(options.inputs, options.scale, options.four_by_three), this_machine());
    const toolsupport::InputFiles inputs(options.inputs);
    ProgressLine progress(conversions.size(), ::isatty(STDERR_FILENO) == 1);
    std::vector<Converted> results(conversions.size());
    std::size_t failures = 0;
    OrderedWork work;
    work.work = [&](std::size_t i) { results[i] = convert_file(conversions[i], options, inputs, progress, i, share); };
    work.done = [&](std::size_t i) {
        progress.clear();
        print(results[i]);
        if (!results[i].ok)
            ++failures;
        results[i] = {};
        progress.redraw(true);
    };
    work.meanwhile = [&] { progress.redraw(); };
    progress.redraw(true);
    run_in_order(conversions.size(), static_cast<int>(share.jobs), work);
    progress.clear();
    if (failures > 0 && conversions.size() > 1)
        std::fprintf(stderr, "vumo-fliexport: %zu of %zu files failed\n", failures, conversions.size());
    return failures > 0 ? kFailed : kWritten;
}

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "vumo-fliexport: %s\n%s", message.c_str(), kUsage);
    return kWrongUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG, which the tool reports
    // and cleans up after, instead of the signal ending it in the middle of the file.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    std::vector<Conversion> conversions;
    try {
        options = parse_options(args);
        if (options.help) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return kWritten;
        }
        if (options.version) {
            std::puts("vumo-fliexport " VUMO_VERSION);
            return kWritten;
        }
        conversions = plan_conversions(options);
    } catch (const UsageError& e) {
        return usage_error(e.what());
    }
    return run(options, conversions);
}
