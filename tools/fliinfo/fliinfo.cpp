// vumo-fliinfo: what is inside FLI and FLC files, and where they are damaged, read through the
// host decoder's own walk (tools/fliinfo/inspection.h). Each file is reported whole, in text or
// as one JSON document, before the next is read.
//
// Exit status: 0 every file whole, 1 some file damaged or not FLI or FLC, 2 usage.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "tools/fliinfo/fliinfo_options.h"
#include "tools/fliinfo/inspection.h"
#include "tools/fliinfo/reports.h"

namespace {

enum ExitStatus { kWhole = 0, kDamaged = 1, kUsage = 2 };

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    fliinfo::Options options;
    try {
        options = fliinfo::parse_options(args);
    } catch (const fliinfo::UsageError& e) {
        std::fprintf(stderr, "vumo-fliinfo: %s\n%s", e.what(), fliinfo::kUsage);
        return kUsage;
    }
    if (options.help) {
        std::printf("%s%s", fliinfo::kUsage, fliinfo::kHelp);
        return kWhole;
    }
    if (options.version) {
        std::printf("vumo-fliinfo %s\n", VUMO_VERSION);
        return kWhole;
    }
    std::unique_ptr<fliinfo::Report> report;
    if (options.json)
        report = std::make_unique<fliinfo::JsonReport>(stdout, options.frames);
    else
        report = std::make_unique<fliinfo::TextReport>(stdout, options.frames);
    int status = kWhole;
    for (const std::string& file : options.files) {
        try {
            if (!fliinfo::inspect_path(file, *report))
                status = kDamaged;
        } catch (const std::exception& e) {
            // Memory for a picture the decoder took: reported, and the other files still read.
            std::fflush(stdout);
            std::fprintf(stderr, "vumo-fliinfo: %s: %s\n", file.c_str(), e.what());
            status = kDamaged;
        }
        std::fflush(stdout);
    }
    if (std::ferror(stdout))
        return kDamaged;
    return status;
}
