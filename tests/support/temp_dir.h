// A folder for a test's files, and what it holds.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include <stdlib.h>

namespace testing_support {

// A folder for one test's files, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/vumo-fliwrite-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The names in the folder, to show that nothing was left beside the output.
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            found.insert(entry.path().filename().string());
        return found;
    }

private:
    std::string path_;
};

}  // namespace testing_support
