/*
 * Decodes the animation once, giving the change of each scheduled frame to the palette and, while
 * the budget lasts, to the kept list. Slots are matched strictly in order, so they must follow the
 * frame order.
 */
#include "gifsurvey.h"

namespace fliexport {

GifSurvey survey_gif(vumo::Animation& animation, const Schedule& schedule,
                     const std::function<void(std::int64_t)>& progress, std::size_t budget)
{
    GifSurvey survey;
    ChangeTracker tracker;
    std::size_t slot = 0, bytes = 0;
    bool keeping = true;
    while (const vumo::Frame* frame = animation.next()) {
        if (slot < schedule.slots.size() && schedule.slots[slot].frame == frame->index) {
            FrameChange change = tracker.change(*frame, schedule.slots[slot].delay);
            change.frame = frame->index;
            survey.palette.survey(change);
            bytes += change.pixels.size();
            // The loop goes on after the list is dropped, because the palette still needs the
            // colours of the later frames.
            if (keeping && bytes > budget) {
                keeping = false;
                survey.changes = {};
            }
            if (keeping)
                survey.changes.push_back(std::move(change));
            ++slot;
        }
        progress(frame->index);
    }
    survey.kept = keeping && animation.ok();
    if (!survey.kept)
        survey.changes = {};
    return survey;
}

}  // namespace fliexport
