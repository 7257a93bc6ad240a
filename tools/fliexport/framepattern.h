// The names of PNG frames, from a pattern such as "DIR/frame-%04d.png": exactly one %d, with an
// optional 0 flag and width, stands for the frame's number; %% stands for a percent sign. The
// pattern is read here and never handed to printf, so no other conversion can take effect.
#pragma once

#include <optional>
#include <string>

namespace fliexport {

class FramePattern {
public:
    // The pattern, or nullopt when it has no %d, more than one, or any other conversion.
    static std::optional<FramePattern> parse(const std::string& pattern);

    std::string name(int number) const;
    // The pattern's text around the number: the same for two patterns that differ only in the
    // number's width or zeros, which name the same files once the numbers are wide enough.
    std::string name_without_number() const { return before_ + '\0' + after_; }

private:
    std::string before_, after_;
    bool zeros_ = false;
    std::size_t width_ = 0;
};

}  // namespace fliexport
