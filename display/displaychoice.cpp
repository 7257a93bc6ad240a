/*
 * Asks two monitors once which can show mode 13h and remembers the outcome, even a refusal by
 * both; until one is chosen, frames are dropped while titles reach both.
 */
#include "display/displaychoice.h"

namespace display {

bool DisplayChoice::shows_mode13h()
{
    if (!asked_) {
        asked_ = true;
        if (first_.shows_mode13h())
            chosen_ = &first_;
        else if (second_.shows_mode13h())
            chosen_ = &second_;
    }
    return chosen_ != nullptr && chosen_->shows_mode13h();
}

void DisplayChoice::set_title(const std::string& name)
{
    first_.set_title(name);
    second_.set_title(name);
}

void DisplayChoice::show(const Snapshot& snapshot)
{
    if (chosen_ != nullptr)
        chosen_->show(snapshot);
}

}  // namespace display
